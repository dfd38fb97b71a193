#include "platform/navigation_policy.hpp"

#include "manifest/address_origin.hpp"

namespace platform {
namespace {

// A member's own click on a link, or a click that opened a window: never a script
// acting on its own, a form (its data cannot be handed on), a redirect or a drop.
bool chosen_by_member(const NavigationRequest& request) {
  if (!request.user_gesture) return false;
  if (request.target == NavigationTarget::NewWindow) {
    return request.kind == NavigationKind::LinkClicked || request.kind == NavigationKind::Other;
  }
  return request.kind == NavigationKind::LinkClicked;
}

// The page's own origin told from the address's beginning: the origin, then the path's "/",
// then only printable characters, which the full parse would take the same way. The view's
// first navigation is the page itself, and it need not wait for the address parser's library
// to be opened.
bool of_page_origin(std::string_view address, std::string_view page_origin) {
  if (!address.starts_with(page_origin) || address.substr(page_origin.size(), 1) != "/") return false;
  for (char c : address) {
    if (c <= ' ' || c > '~') return false;
  }
  return true;
}

}  // namespace

NavigationVerdict decide_navigation(const NavigationRequest& request, std::string_view page_origin) {
  if (request.target == NavigationTarget::ThisView && !page_origin.empty() &&
      (of_page_origin(request.address, page_origin) || manifest::origin_of(request.address) == page_origin)) {
    return NavigationVerdict::Follow;
  }
  return chosen_by_member(request) ? NavigationVerdict::OpenOutside : NavigationVerdict::Refuse;
}

}  // namespace platform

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

}  // namespace

NavigationVerdict decide_navigation(const NavigationRequest& request, std::string_view page_origin) {
  if (request.target == NavigationTarget::ThisView && !page_origin.empty() &&
      manifest::origin_of(request.address) == page_origin) {
    return NavigationVerdict::Follow;
  }
  return chosen_by_member(request) ? NavigationVerdict::OpenOutside : NavigationVerdict::Refuse;
}

}  // namespace platform

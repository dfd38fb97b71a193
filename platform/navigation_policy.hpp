#pragma once
// Where the web view may go. Its page is the program's own, and it stays so: nothing the
// page does (a link it leaves to the web view, a script setting the address, a form, a
// redirect, a dropped file, a new window) takes the view to another origin. What a member
// chose to follow goes to the desktop through the opener instead.
#include <string>
#include <string_view>

namespace platform {

enum class NavigationKind { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };
enum class NavigationTarget { ThisView, NewWindow };

struct NavigationRequest {
  std::string address;
  NavigationTarget target = NavigationTarget::ThisView;
  NavigationKind kind = NavigationKind::Other;
  bool user_gesture = false;
};

enum class NavigationVerdict {
  Follow,       // a document of the page's own origin, in this view
  Refuse,       // nothing happens
  OpenOutside,  // nothing happens here; the address goes to the opener, which judges it by its scope
};

// Follows only an address whose origin (manifest/address_origin.hpp) is exactly `page_origin`.
NavigationVerdict decide_navigation(const NavigationRequest& request, std::string_view page_origin);

}  // namespace platform

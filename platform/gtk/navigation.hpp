#pragma once
// Keeps a view's main frame on the page's own origin: every navigation and new-window
// decision of the view is judged by the navigation policy (platform/navigation_policy.hpp),
// and an address the member chose to open elsewhere is handed to `open_outside`.
#include <functional>
#include <string>

#include "platform/gtk/compat.hpp"

namespace platform::gtk {

using OpenOutside = std::function<void(WebKitWebView* view, const std::string& address)>;

void keep_on_own_origin(WebKitWebView* view, OpenOutside open_outside);

}  // namespace platform::gtk

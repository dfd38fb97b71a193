#pragma once
// Being driven by a WebDriver (the program started with --automation): the context
// admits the driver, and its session is told who we are and given the view it controls.
#include <functional>

#include "platform/gtk/compat.hpp"

namespace platform::gtk {

// `main_view` answers the view the session controls (nothing while there is none).
void allow_automation(WebKitWebContext* context, std::function<WebKitWebView*()> main_view);

}  // namespace platform::gtk

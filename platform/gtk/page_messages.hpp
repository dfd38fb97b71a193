#pragma once
// Messages from the shell to a page: its `window.__BRINDLEMOOR_IPC__.dispatch(message)`
// is called with the message as a value, never pasted into script text.
#include <string>

#include "platform/gtk/compat.hpp"

namespace platform::gtk {

void deliver_to_page(WebKitWebView* view, const std::string& message);

}  // namespace platform::gtk

#pragma once
// The mouse's back and forward buttons (X buttons 8 and 9). Left to the engine, they reach
// the page as button 0, and over a link the engine follows it as a new document, outside
// the page's router. The view never sees them: the page gets them as a browser gives them,
// a mousedown and a mouseup with button 3 (back) or 4 (forward) at the pointer's element.
#include "platform/gtk/compat.hpp"

namespace platform::gtk {

void route_side_buttons(WebKitWebView* view);

}  // namespace platform::gtk

#pragma once
// The core service "window": read-only questions about a window, bringing it forward,
// its title and the maximize toggle. Sizes and positions are physical pixels.
#include "platform/builder.hpp"

namespace platform::gtk {

void register_window_commands(ServiceHost& host);

}  // namespace platform::gtk

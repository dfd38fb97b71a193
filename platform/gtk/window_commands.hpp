#pragma once
// The core service "window": read-only questions about a window, bringing it forward,
// its title and the maximize toggle. Sizes and positions are physical pixels.
#include <memory>

#include "platform/builder.hpp"

namespace platform::gtk {

std::unique_ptr<Service> make_window_service();

}  // namespace platform::gtk

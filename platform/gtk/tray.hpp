#pragma once
// The notification-area icon on this desktop: a StatusNotifierItem with its menu over
// D-Bus when a host shows such items, else an XEmbed icon when an XEmbed tray runs.
#include <memory>

#include "platform/result.hpp"
#include "platform/tray.hpp"

namespace platform::gtk {

// Call on the main thread after the toolkit is initialised. Fails with a readable text
// when neither kind of notification area is there to show the icon.
Result<std::unique_ptr<Tray>> make_tray(App& app, TraySettings settings);

}  // namespace platform::gtk

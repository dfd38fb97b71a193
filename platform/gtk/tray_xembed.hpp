#pragma once
// The XEmbed backend of the tray, for X11 sessions whose panel only embeds icons.
#include <memory>

#include "platform/result.hpp"
#include "platform/tray.hpp"

namespace platform::gtk {

// True when the default display is an X11 one and a system tray owns its selection.
bool xembed_tray_present();

// Expects an icon, if any, that passed rgba_image_is_whole.
Result<std::unique_ptr<Tray>> make_xembed_tray(App& app, TraySettings settings);

}  // namespace platform::gtk

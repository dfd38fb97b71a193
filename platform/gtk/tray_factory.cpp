/*
 * Picks the tray implementation for the running desktop. The icon is checked first, so both
 * implementations receive a whole image; then the D-Bus item is tried, and XEmbed follows if that
 * has no host or fails to start.
 */
#include <gio/gio.h>

#include <string>
#include <utility>

#include "platform/gtk/session_bus.hpp"
#include "platform/gtk/tray.hpp"
#include "platform/gtk/tray_image.hpp"
#include "platform/gtk/tray_sni.hpp"
#include "platform/gtk/tray_xembed.hpp"

namespace platform::gtk {

Result<std::unique_ptr<Tray>> make_tray(App& app, TraySettings settings) {
  if (settings.icon && !rgba_image_is_whole(*settings.icon)) {
    return failure("the tray image's pixels do not fill its " + std::to_string(settings.icon->width) + " x " +
                   std::to_string(settings.icon->height) + " size");
  }

  // An item is only worth exporting when a host will show it; a watcher alone shows nothing.
  std::string why_not_sni = "no StatusNotifier host is registered";
  GDBusConnection* bus = session_bus(&why_not_sni);
  if (bus != nullptr && sni_host_registered(bus)) {
    // Passes a copy of the settings, because the XEmbed path below still needs them if this
    // attempt fails.
    auto tray = make_sni_tray(app, settings, bus);
    if (tray) return tray;
    why_not_sni = tray.error().message;
  }

  if (xembed_tray_present()) return make_xembed_tray(app, std::move(settings));
  return failure(why_not_sni + " and no XEmbed system tray is running");
}

}  // namespace platform::gtk

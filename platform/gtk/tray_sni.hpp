#pragma once
// The StatusNotifierItem backend of the tray.
#include <gio/gio.h>

#include <memory>

#include "platform/result.hpp"
#include "platform/tray.hpp"

namespace platform::gtk {

// True when a StatusNotifierWatcher answers and reports a host that shows items.
bool sni_host_registered(GDBusConnection* connection);

// Exports the item and its menu and registers the item with the watcher, again whenever
// a watcher (re)appears. Expects an icon, if any, that passed rgba_image_is_whole.
Result<std::unique_ptr<Tray>> make_sni_tray(App& app, TraySettings settings, GDBusConnection* connection);

}  // namespace platform::gtk

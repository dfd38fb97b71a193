/*
 * Keeps the desktop's light or dark preference current by asking the settings portal once and then
 * following its change signals. Both routes unwrap the value to a plain number and pass it to
 * set_from_value; only the signal route calls the listener. The single instance does this in its
 * constructor, so the first caller waits for the reply.
 */
#include "platform/gtk/system_theme.hpp"

#include <gio/gio.h>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/session_bus.hpp"

namespace platform::gtk {
namespace {

constexpr const char* PORTAL_NAME = "org.freedesktop.portal.Desktop";
constexpr const char* PORTAL_PATH = "/org/freedesktop/portal/desktop";
constexpr const char* SETTINGS_INTERFACE = "org.freedesktop.portal.Settings";
constexpr const char* APPEARANCE_NAMESPACE = "org.freedesktop.appearance";
constexpr const char* COLOR_SCHEME_KEY = "color-scheme";
constexpr int PORTAL_TIMEOUT_MS = 1000;

// Read answers v wrapped in v in older portals, ReadOne a plain v; unwrap whatever nests.
bool unwrap_uint(GVariant* value, unsigned& out) {
  GVariantPtr current(g_variant_ref(value));
  while (g_variant_is_of_type(current.get(), G_VARIANT_TYPE_VARIANT) ||
         g_variant_is_of_type(current.get(), G_VARIANT_TYPE_TUPLE)) {
    // A tuple is opened only when it holds exactly one value; otherwise null ends the loop with
    // false. A reply that is a tuple around a variant around a variant around 1 takes three rounds
    // to reach the 1.
    GVariant* inner = g_variant_is_of_type(current.get(), G_VARIANT_TYPE_VARIANT) ? g_variant_get_variant(current.get())
                      : g_variant_n_children(current.get()) == 1 ? g_variant_get_child_value(current.get(), 0)
                                                                 : nullptr;
    current.reset(inner);
    if (!current) return false;
  }
  const bool ok = g_variant_is_of_type(current.get(), G_VARIANT_TYPE_UINT32);
  if (ok) out = g_variant_get_uint32(current.get());
  return ok;
}

}  // namespace

SystemTheme& SystemTheme::instance() {
  static SystemTheme theme;
  return theme;
}

SystemTheme::SystemTheme() {
  GDBusConnection* bus = session_bus();
  if (bus == nullptr) return;
  // Errors are not collected: a portal that is not running, or stays silent for 1000 ms, gives
  // null and leaves the preference at its initial value.
  const GVariantPtr answer(g_dbus_connection_call_sync(
      bus, PORTAL_NAME, PORTAL_PATH, SETTINGS_INTERFACE, "Read",
      g_variant_new("(ss)", APPEARANCE_NAMESPACE, COLOR_SCHEME_KEY), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
      PORTAL_TIMEOUT_MS, nullptr, nullptr));
  if (answer) {
    unsigned value = 0;
    if (unwrap_uint(answer.get(), value)) set_from_value(value);
  }
  g_dbus_connection_signal_subscribe(
      bus, PORTAL_NAME, SETTINGS_INTERFACE, "SettingChanged", PORTAL_PATH, APPEARANCE_NAMESPACE,
      G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
         gpointer self) {
        const gchar* ns = nullptr;
        const gchar* key = nullptr;
        GVariant* raw_value = nullptr;
        g_variant_get(parameters, "(&s&sv)", &ns, &key, &raw_value);
        const GVariantPtr value(raw_value);
        unsigned scheme = 0;
        // The subscription already filters on the namespace as the signal's first argument, so
        // just the key needs checking here.
        if (g_strcmp0(key, COLOR_SCHEME_KEY) == 0 && value && unwrap_uint(value.get(), scheme)) {
          auto* theme = static_cast<SystemTheme*>(self);
          theme->set_from_value(scheme);
          // Called after the value is stored, so a listener that reads the preference gets the new
          // one; it runs even when the preference did not change.
          if (theme->listener_) theme->listener_();
        }
      },
      this, nullptr);
  // The connection stays for the life of the process, with the subscription.
}

void SystemTheme::set_from_value(unsigned value) {
  // 1 prefers dark, 2 prefers light, 0 states no preference (light, as the toolkit's default).
  preference_ = value == 1 ? Theme::Dark : Theme::Light;
}

}  // namespace platform::gtk

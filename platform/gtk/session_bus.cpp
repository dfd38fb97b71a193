/*
 * Opens the session bus on the first call and hands the same connection, or the same failure, to
 * later ones. The state sits in one lazily built object behind a mutex, so callers arriving during
 * the first attempt wait for its outcome. A connection that has closed is reported as null and not
 * replaced.
 */
#include "platform/gtk/session_bus.hpp"

#include <cstdio>
#include <mutex>

namespace platform::gtk {
namespace {

struct Shared {
  std::mutex mutex;
  bool tried = false;
  GDBusConnection* connection = nullptr;  // one reference, held for the life of the process
  std::string why_not;
};

Shared& shared() {
  static Shared instance;
  return instance;
}

void on_closed(GDBusConnection*, gboolean, GError* error, gpointer) {
  std::fprintf(stderr, "the session bus dropped the connection (%s): the tray and notifications are off\n",
               error != nullptr ? error->message : "no reason given");
}

}  // namespace

GDBusConnection* session_bus(std::string* why_not) {
  Shared& s = shared();
  std::lock_guard lock(s.mutex);
  if (!s.tried) {
    // Set before the attempt, so a failure is final: later calls return null with the stored
    // reason instead of blocking again.
    s.tried = true;
    GError* error = nullptr;
    s.connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (s.connection != nullptr) {
      g_dbus_connection_set_exit_on_close(s.connection, FALSE);
      g_signal_connect(s.connection, "closed", G_CALLBACK(on_closed), nullptr);
    } else {
      s.why_not = "no session bus (" + std::string(error != nullptr ? error->message : "no reason given") + ")";
      g_clear_error(&error);
    }
  }
  if (s.connection != nullptr && g_dbus_connection_is_closed(s.connection)) {
    s.why_not = "the session bus dropped the connection";
    if (why_not != nullptr) *why_not = s.why_not;
    return nullptr;
  }
  if (s.connection == nullptr && why_not != nullptr) *why_not = s.why_not;
  return s.connection;
}

}  // namespace platform::gtk

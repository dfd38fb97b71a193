#include "platform/gtk/run_loop.hpp"

#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>

#include "platform/gtk/session_bus.hpp"

namespace platform::gtk {

void RunLoop::run(std::function<void()> ready) {
  ready_ = std::move(ready);
  g_idle_add_full(
      G_PRIORITY_HIGH_IDLE,
      [](gpointer self) -> gboolean {
        static_cast<RunLoop*>(self)->ready_();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  running_ = true;
  gtk_main();
  running_ = false;
  finish(code_);
}

void RunLoop::request_exit(std::optional<int> code) {
  if (exiting_) return;
  ExitRequest request(code);
  dispatch_(RunEvent{&request});
  if (request.prevented()) return;
  exiting_ = true;
  code_ = code.value_or(0);
  dispatch_(RunEvent{RunEnding{code_}});
  if (running_) {
    gtk_main_quit();
  } else {
    finish(code_);
  }
}

void RunLoop::finish(int code) {
  dispatch_(RunEvent{RunExit{code}});
  std::fflush(stdout);
  std::fflush(stderr);
  // Answers already given on the session bus go out before the process ends: the tray
  // menu's click that quits the program is answered before the quit, and ending the
  // process first left the panel that clicked without its reply.
  // Only a bus the session names: asking for one otherwise could start a bus on the way out.
  if (g_getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr) {
    if (GDBusConnection* bus = session_bus()) g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  }
  // Web processes end with the connection; skipping global destructors avoids tearing
  // down the toolkit in an order it does not expect.
  _exit(code);
}

}  // namespace platform::gtk

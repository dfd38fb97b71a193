#pragma once
// Desktop notifications through libnotify (org.freedesktop.Notifications).
#include <functional>
#include <memory>
#include <string>

#include "platform/notifier.hpp"

namespace platform::gtk {

// `on_activated`, when given, is offered as each notification's default action (a click
// on its body) and runs on the main thread.
std::unique_ptr<Notifier> make_notifier(std::string app_name, std::function<void()> on_activated = {});

// Whether a notification server answers on the session bus now or would be started on
// demand. Blocks for at most a short D-Bus time-out.
bool notification_server_available();

}  // namespace platform::gtk

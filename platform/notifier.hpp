#pragma once
// Desktop notifications. Showing one never blocks and never reports back: the
// notification service works on a thread of its own.
#include <functional>
#include <optional>
#include <string>

namespace platform {

struct Notification {
  std::string title;
  std::string body;
  std::optional<std::string> icon;
  // Runs on the main thread when the member clicks the notification; a notification
  // without it offers no action of its own.
  std::function<void()> on_activated = {};
};

class Notifier {
 public:
  virtual ~Notifier() = default;
  virtual void show(const Notification& notification) = 0;
  // Whether anything on this desktop would show a notification now. May block for a
  // short time-out: never call it on the main thread.
  virtual bool server_available() = 0;
};

}  // namespace platform

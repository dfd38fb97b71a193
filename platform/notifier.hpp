#pragma once
// Desktop notifications. Showing one never blocks and never reports back: the
// notification service works on a thread of its own.
#include <optional>
#include <string>

namespace platform {

struct Notification {
  std::string title;
  std::string body;
  std::optional<std::string> icon;
};

class Notifier {
 public:
  virtual ~Notifier() = default;
  virtual void show(const Notification& notification) = 0;
};

}  // namespace platform

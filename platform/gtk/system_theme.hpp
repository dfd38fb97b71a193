#pragma once
// The desktop's light or dark preference, read from the desktop portal and followed
// while it changes.
#include <functional>
#include <optional>

#include "platform/window.hpp"

namespace platform::gtk {

class SystemTheme {
 public:
  // Connects to the portal once; without a portal the preference stays unknown.
  static SystemTheme& instance();

  // Dark or light as the desktop prefers; nothing when no portal answers.
  std::optional<Theme> preference() const { return preference_; }
  void on_change(std::function<void()> listener) { listener_ = std::move(listener); }

 private:
  SystemTheme();
  void set_from_value(unsigned value);

  std::optional<Theme> preference_;
  std::function<void()> listener_;
};

}  // namespace platform::gtk

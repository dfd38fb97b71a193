#pragma once
// The notification-area icon and its menu, as the program's logic sees them.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "manifest/rgba_image.hpp"
#include "platform/result.hpp"

namespace platform {

class App;

// A plain, enabled item without a shortcut key, or a separator (no id, no text).
struct MenuItem {
  std::string id;
  std::string text;
  bool separator = false;
  friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

struct Menu {
  std::vector<MenuItem> items;
  friend bool operator==(const Menu&, const Menu&) = default;
};

enum class MouseButton { Left, Right, Middle };
enum class ButtonState { Up, Down };

struct TrayIconEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave };
  Kind kind = Kind::Click;
  MouseButton button = MouseButton::Left;
  ButtonState state = ButtonState::Up;
};

class Tray;

struct TraySettings {
  std::string id;
  std::string tooltip;
  Menu menu;
  std::optional<manifest::RgbaImage> icon;
  bool icon_as_template = false;
  bool menu_on_left_click = true;
  std::function<void(App&, const std::string& item_id)> on_menu_event;
  std::function<void(Tray&, const TrayIconEvent&)> on_icon_event;
};

class Tray {
 public:
  virtual ~Tray() = default;
  virtual const std::string& id() const = 0;
  virtual Result<void> set_tooltip(const std::string& tooltip) = 0;
  virtual Result<void> set_menu(const Menu& menu) = 0;
};

}  // namespace platform

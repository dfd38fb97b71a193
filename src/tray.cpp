/*
 * Builds the tray icon with its menu and tooltip, and turns what the user picks there into
 * actions. The menu builder writes a payload into some item ids, such as "chat:12" or "pause:8",
 * and the menu handler reads it back with the matching parser, so writer and parser must keep the
 * same form. Creation wires both handlers into the tray and raises the close-to-tray flag once a
 * tray with an image exists. A quit goes through the quit guard: either the app exits at once, or
 * the window comes up and a quit request goes out.
 */
#include "src/tray.hpp"

#include <cstdio>
#include <limits>

#include "manifest/embedded_icons.hpp"
#include "manifest/rgba_image.hpp"
#include "manifest/utf8.hpp"
#include "src/quit_guard.hpp"
#include "src/setup.hpp"
#include "src/state.hpp"

namespace brindlemoor {
namespace {

// The tray picture is 44 x 44; nothing larger is decoded.
constexpr std::uint32_t MAX_TRAY_SIDE = 256;

platform::MenuItem item(std::string id, std::string text) { return {std::move(id), std::move(text), false}; }
platform::MenuItem separator() { return {{}, {}, true}; }

// Digits only, at least one, folded into `limit` without overflow.
template <typename Unsigned>
std::optional<Unsigned> parse_digits(std::string_view digits, Unsigned limit) {
  if (digits.empty()) return std::nullopt;
  Unsigned value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto d = static_cast<Unsigned>(c - '0');
    // Tests the bound before multiplying, so the product can't wrap. With limit 4294967295 and
    // value 429496729, a next digit 5 gives (limit - 5) / 10 = 429496729 and passes; a 6 gives
    // 429496728 and is refused.
    if (value > (limit - d) / 10) return std::nullopt;
    value = value * 10 + d;
  }
  return value;
}

}  // namespace

platform::Result<platform::Menu> build_tray_menu(const std::vector<UnreadGroup>& groups, bool paused) {
  platform::Menu menu;
  auto open = item("open", "Open Brindlemoor");
  auto quit = item("quit", "Quit Brindlemoor");
  menu.items.push_back(std::move(open));
  if (!groups.empty()) {
    menu.items.push_back(separator());
    // Groups past the eighth get no item, and the order is the caller's.
    const std::size_t shown = std::min(groups.size(), TRAY_MENU_MAX_GROUPS);
    for (std::size_t i = 0; i < shown; ++i) {
      const auto& group = groups[i];
      const std::string name = manifest::shortened(group.name, TRAY_MENU_MAX_NAME_CHARACTERS);
      menu.items.push_back(item("chat:" + std::to_string(group.id), name + " (" + std::to_string(group.unread) + ")"));
    }
  }
  menu.items.push_back(separator());
  // The number after the colon is the hours the handler sends on; 0 is the resume case.
  if (paused) {
    menu.items.push_back(item("pause:0", "Resume alerts"));
  } else {
    menu.items.push_back(item("pause:1", "Pause alerts for 1 hour"));
    menu.items.push_back(item("pause:8", "Pause alerts for 8 hours"));
  }
  menu.items.push_back(separator());
  menu.items.push_back(std::move(quit));
  return menu;
}

std::string tray_tooltip(std::uint32_t count, bool paused) {
  if (count == 0) return paused ? "Brindlemoor \u2014 alerts paused" : "Brindlemoor";
  std::string text = "Brindlemoor \u2014 " + std::to_string(count) + " unread";
  if (paused) text += ", alerts paused";
  return text;
}

std::optional<std::int64_t> parse_chat_item(std::string_view id) {
  constexpr std::string_view prefix = "chat:";
  if (!id.starts_with(prefix)) return std::nullopt;
  std::string_view rest = id.substr(prefix.size());
  bool negative = false;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // A negative number may reach 2^63, one more than a positive one, so "chat:-9223372036854775808"
  // is read while the same digits without the sign are refused. A bare "chat:" or a second sign
  // fails in the digit reader.
  auto magnitude = parse_digits<std::uint64_t>(rest, negative ? max + 1 : max);
  if (!magnitude) return std::nullopt;
  if (!negative) return static_cast<std::int64_t>(*magnitude);
  // -2^63 has no positive twin; negate in unsigned arithmetic.
  return static_cast<std::int64_t>(~*magnitude + 1);
}

std::optional<std::uint32_t> parse_pause_item(std::string_view id) {
  constexpr std::string_view prefix = "pause:";
  if (!id.starts_with(prefix)) return std::nullopt;
  std::string_view rest = id.substr(prefix.size());
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  return parse_digits<std::uint32_t>(rest, std::numeric_limits<std::uint32_t>::max());
}

platform::Result<void> create_tray_icon(platform::App& app) {
  auto menu = build_tray_menu({}, false);
  if (!menu) return menu.error();

  platform::TraySettings settings;
  settings.id = TRAY_ID;
  settings.tooltip = "Brindlemoor";
  settings.menu = std::move(*menu);
  settings.icon_as_template = true;
  settings.menu_on_left_click = false;
  settings.on_menu_event = [](platform::App& a, const std::string& id) { handle_tray_menu_event(a, id); };
  // Holds a reference to the app, which therefore has to outlive the tray.
  settings.on_icon_event = [&app](platform::Tray&, const platform::TrayIconEvent& e) { handle_tray_icon_event(app, e); };

  settings.icon = manifest::decode_png(manifest::tray_icon_png(), MAX_TRAY_SIDE, MAX_TRAY_SIDE);
  if (!settings.icon && app.manifest().default_window_icon) settings.icon = *app.manifest().default_window_icon;
  // Read before the settings are moved into the tray, after which the icon field can't be relied
  // on.
  const bool with_icon = settings.icon.has_value();

  auto tray = app.create_tray(std::move(settings));
  // A missing tray isn't a setup failure: the flag stays as it was and success is returned.
  if (!tray) {
    std::fprintf(stderr, "tray icon unavailable, close will quit instead: %s\n", tray.error().message.c_str());
  } else if (with_icon) {
    CLOSE_TO_TRAY.store(true);
  } else {
    std::fprintf(stderr, "tray has no icon, close will quit instead\n");
  }
  return platform::success();
}

void handle_tray_menu_event(platform::App& app, const std::string& id) {
  if (id == "open") {
    show_main_window(app);
  } else if (id == "quit") {
    if (should_quit_now()) {
      // Set before the exit call, so the permission already stands while the exit runs.
      QUIT_ALLOWED.store(true);
      app.exit(0);
    } else {
      show_main_window(app);
      (void)emit_quit_requested(app);
    }
  } else if (auto group = parse_chat_item(id)) {
    show_main_window(app);
    (void)app.emit("open-chat", *group);
  } else if (auto hours = parse_pause_item(id)) {
    (void)app.emit("pause-alerts", *hours);
  }
}

void handle_tray_icon_event(platform::App& app, const platform::TrayIconEvent& event) {
  // Acts on the release alone, so the press of the same click doesn't show the window too.
  if (event.kind == platform::TrayIconEvent::Kind::Click && event.button == platform::MouseButton::Left &&
      event.state == platform::ButtonState::Up) {
    show_main_window(app);
  }
}

}  // namespace brindlemoor

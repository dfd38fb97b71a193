#pragma once
// The tray icon "main": its menu, tooltip and handlers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app.hpp"
#include "platform/tray.hpp"

namespace brindlemoor {

inline constexpr std::size_t TRAY_MENU_MAX_GROUPS = 8;
// A group's name longer than this is shortened in its menu item: the whole menu goes to the
// panel in one bus message, and one the bus will not carry ends the connection.
inline constexpr std::size_t TRAY_MENU_MAX_NAME_CHARACTERS = 500;
inline constexpr const char* TRAY_ID = "main";

struct UnreadGroup {
  std::int64_t id = 0;
  std::string name;
  std::uint32_t unread = 0;
  friend bool operator==(const UnreadGroup&, const UnreadGroup&) = default;
};

platform::Result<platform::Menu> build_tray_menu(const std::vector<UnreadGroup>& groups, bool paused);
std::string tray_tooltip(std::uint32_t count, bool paused);

// Strict readers of the menu item ids: "chat:" + a signed 64-bit decimal and
// "pause:" + an unsigned 32-bit decimal, nothing else.
std::optional<std::int64_t> parse_chat_item(std::string_view id);
std::optional<std::uint32_t> parse_pause_item(std::string_view id);

// Builds the first menu and the tray; a failing first menu is the setup's failure.
platform::Result<void> create_tray_icon(platform::App& app);

void handle_tray_menu_event(platform::App& app, const std::string& id);
void handle_tray_icon_event(platform::App& app, const platform::TrayIconEvent& event);

}  // namespace brindlemoor

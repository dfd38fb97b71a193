#pragma once
// Keeps each window's geometry across runs in one JSON file. Which parts are kept is a
// set of flags; the program leaves visibility out, so whether a window shows at start is
// decided by the program alone.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/builder.hpp"
#include "platform/window.hpp"

namespace platform {

enum StateFlags : std::uint32_t {
  STATE_SIZE = 1,
  STATE_POSITION = 2,
  STATE_MAXIMIZED = 4,
  STATE_VISIBLE = 8,
  STATE_DECORATIONS = 16,
  STATE_FULLSCREEN = 32,
};

struct WindowState {
  int width = 0, height = 0, x = 0, y = 0;
  bool maximized = false, fullscreen = false, decorated = true;
  bool has_size = false, has_position = false;
  friend bool operator==(const WindowState&, const WindowState&) = default;
};
using WindowStates = std::map<std::string, WindowState, std::less<>>;

// Tolerant reader: a damaged file or entry yields nothing rather than a failure.
WindowStates parse_window_states(std::string_view json_text, std::uint32_t flags);
std::string serialize_window_states(const WindowStates& states, std::uint32_t flags);

// Folds the window's current state into `state`; size and position are taken only while
// the window is neither maximized nor fullscreen, so the normal geometry survives. A window
// that is not shown changes nothing.
void capture_window_state(const Window& window, std::uint32_t flags, WindowState& state);
void restore_window_state(Window& window, const WindowState& state, std::uint32_t flags);

struct WindowStateSettings {
  std::uint32_t flags = 0;
  std::string file_name;
};

std::unique_ptr<Service> make_window_state_service(WindowStateSettings settings);

}  // namespace platform

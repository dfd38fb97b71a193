/*
 * Remembers each window's place and state by label and applies it when a window with that label is
 * created. The service reads the state file once at start, updates its in-memory states on window
 * events, and writes them all back on a close request and at exit. The flags choose which parts
 * are handled, and parsing, capturing, restoring and serializing all test them, so a part that is
 * switched off is also missing from the next file written.
 */
#include "platform/services/window_state.hpp"

#include <vector>

#include <nlohmann/json.hpp>

#include "platform/file_write.hpp"
#include "platform/paths.hpp"

namespace platform {
namespace {

using nlohmann::json;

constexpr std::size_t MAX_STATE_FILE_BYTES = 1 << 20;

// Accepts only JSON integers from -100000 to 100000, so 800.0 or "800" is refused. On failure out
// keeps its value.
bool int_field(const json& entry, const char* key, int& out) {
  auto it = entry.find(key);
  if (it == entry.end() || !it->is_number_integer()) return false;
  auto value = it->get<std::int64_t>();
  if (value < -100000 || value > 100000) return false;
  out = static_cast<int>(value);
  return true;
}

bool bool_field(const json& entry, const char* key, bool& out) {
  auto it = entry.find(key);
  if (it == entry.end() || !it->is_boolean()) return false;
  out = it->get<bool>();
  return true;
}

class WindowStateService final : public Service {
 public:
  explicit WindowStateService(WindowStateSettings settings) : settings_(std::move(settings)) {}
  std::string_view name() const override { return "window-state"; }

  Result<void> start(ServiceHost& host) override {
    App& app = host.app();
    // Without a directory path_ stays empty: states are still tracked in memory, but save does
    // nothing.
    if (auto dir = app.user_app_dir()) {
      path_ = *dir / settings_.file_name;
      if (auto text = read_file(path_, MAX_STATE_FILE_BYTES, FileOf::Program)) states_ = parse_window_states(*text, settings_.flags);
    }
    // States are loaded before this handler is registered, so the first window created can already
    // find its entry.
    host.on_window_created([this](Window& window) {
      windows_[window.label()] = &window;
      if (auto it = states_.find(window.label()); it != states_.end()) {
        restore_window_state(window, it->second, settings_.flags);
      }
    });
    host.on_window_event([this](Window& window, const WindowEvent& event) {
      if (std::holds_alternative<CloseRequest*>(event)) {
        capture(window);
        save();
      } else if (std::holds_alternative<WindowDestroyed>(event)) {
        // The map holds plain pointers, so a destroyed window must leave it before the exit
        // handler walks it. Its saved state stays in states_.
        windows_.erase(window.label());
      } else if (std::holds_alternative<WindowMoved>(event) || std::holds_alternative<WindowResized>(event)) {
        capture(window);
      }
    });
    host.on_run_event([this](const RunEvent& event) {
      if (std::holds_alternative<RunExit>(event)) {
        for (auto& [label, window] : windows_) capture(*window);
        save();
      }
    });
    return success();
  }

 private:
  // Indexing states_ creates an entry when the label is new.
  void capture(const Window& window) { capture_window_state(window, settings_.flags, states_[window.label()]); }

  void save() {
    // A failed save is ignored, and the states stay in memory for the next one.
    if (path_.empty() || !create_private_dirs(path_.parent_path())) return;
    (void)write_file_atomically(path_, serialize_window_states(states_, settings_.flags));
  }

  WindowStateSettings settings_;
  std::filesystem::path path_;
  WindowStates states_;
  std::map<std::string, Window*, std::less<>> windows_;
};

}  // namespace

// Text that is not a JSON object gives no states, and a bad entry is skipped without losing the
// others.
WindowStates parse_window_states(std::string_view json_text, std::uint32_t flags) {
  WindowStates states;
  json root = json::parse(json_text, nullptr, /*allow_exceptions=*/false);
  if (!root.is_object()) return states;
  for (const auto& [label, entry] : root.items()) {
    if (!entry.is_object()) continue;
    WindowState state;
    if (flags & STATE_SIZE) {
      // Both numbers must be valid and positive. With a width of 800 and no height, has_size is
      // false and the width is used nowhere.
      state.has_size = int_field(entry, "width", state.width) && int_field(entry, "height", state.height) &&
                       state.width > 0 && state.height > 0;
    }
    if (flags & STATE_POSITION) {
      state.has_position = int_field(entry, "x", state.x) && int_field(entry, "y", state.y);
    }
    if (flags & STATE_MAXIMIZED) bool_field(entry, "maximized", state.maximized);
    if (flags & STATE_FULLSCREEN) bool_field(entry, "fullscreen", state.fullscreen);
    if (flags & STATE_DECORATIONS) bool_field(entry, "decorated", state.decorated);
    states.emplace(label, state);
  }
  return states;
}

std::string serialize_window_states(const WindowStates& states, std::uint32_t flags) {
  json root = json::object();
  for (const auto& [label, state] : states) {
    json entry = json::object();
    if ((flags & STATE_SIZE) && state.has_size) {
      entry["width"] = state.width;
      entry["height"] = state.height;
    }
    if ((flags & STATE_POSITION) && state.has_position) {
      entry["x"] = state.x;
      entry["y"] = state.y;
    }
    if (flags & STATE_MAXIMIZED) entry["maximized"] = state.maximized;
    if (flags & STATE_FULLSCREEN) entry["fullscreen"] = state.fullscreen;
    if (flags & STATE_DECORATIONS) entry["decorated"] = state.decorated;
    root[label] = std::move(entry);
  }
  return root.dump(2);
}

void capture_window_state(const Window& window, std::uint32_t flags, WindowState& state) {
  // A withdrawn window reports the place the toolkit would give it next and "not
  // maximized": a hidden window keeps what it had when it was last shown.
  if (!window.is_visible()) return;
  // The place first, then the state: a window may report the place it has now
  // with a state it had before, never the other way round.
  const auto geometry = window.geometry();
  const bool maximized = window.is_maximized();
  const bool fullscreen = window.is_fullscreen();
  // The geometry of a maximized or fullscreen window is not stored, so the ordinary one survives.
  // A window of 800x600 that is maximized to 1920x1080 keeps 800x600 next to maximized = true.
  if (!maximized && !fullscreen) {
    if (geometry) {
      if ((flags & STATE_SIZE) && geometry->width > 0 && geometry->height > 0) {
        state.width = geometry->width;
        state.height = geometry->height;
        state.has_size = true;
      }
      if (flags & STATE_POSITION) {
        state.x = geometry->x;
        state.y = geometry->y;
        state.has_position = true;
      }
    }
  }
  if (flags & STATE_MAXIMIZED) state.maximized = maximized;
  if (flags & STATE_FULLSCREEN) state.fullscreen = fullscreen;
  if (flags & STATE_DECORATIONS) state.decorated = window.is_decorated();
}

// The order matters: the ordinary geometry is set before maximizing or fullscreen, so that the
// large state is applied on top of it.
void restore_window_state(Window& window, const WindowState& state, std::uint32_t flags) {
  if (flags & STATE_DECORATIONS) (void)window.set_decorated(state.decorated);
  auto geometry = window.geometry();
  const bool sized = (flags & STATE_SIZE) && state.has_size;
  const bool placed = (flags & STATE_POSITION) && state.has_position;
  if (geometry && (sized || placed)) {
    // Starts from the current geometry so that a part not saved stays as it is. With only 800x600
    // saved, a window at (100, 80) is resized and keeps its position.
    Geometry next = *geometry;
    if ((flags & STATE_SIZE) && state.has_size) {
      next.width = state.width;
      next.height = state.height;
    }
    if ((flags & STATE_POSITION) && state.has_position) {
      next.x = state.x;
      next.y = state.y;
    }
    (void)window.set_geometry(next);
  }
  // Only a saved true is applied; a saved false does not undo a state the window was created with.
  if ((flags & STATE_MAXIMIZED) && state.maximized) (void)window.set_maximized(true);
  if ((flags & STATE_FULLSCREEN) && state.fullscreen) (void)window.set_fullscreen(true);
}

std::unique_ptr<Service> make_window_state_service(WindowStateSettings settings) {
  return std::make_unique<WindowStateService>(std::move(settings));
}

}  // namespace platform

#pragma once
// Closing the main window while the tray works hides it; the first time, a notice says so.
#include <string>

#include "platform/app.hpp"
#include "platform/events.hpp"
#include "platform/notifier.hpp"

namespace brindlemoor {

inline constexpr const char* BACKGROUND_HINT_MARKER = "background-hint-shown";

platform::Notification& background_hint_title(platform::Notification& builder);
void show_background_hint(platform::App& app);
void on_window_event(platform::App& app, platform::Window& window, const platform::WindowEvent& event);

}  // namespace brindlemoor

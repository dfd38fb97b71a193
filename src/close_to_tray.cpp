/*
 * Turns a close of the window "main" into a hide while the tray is in use and no quit was allowed,
 * then tells the user once that the program still runs. A marker file in the user's app directory
 * remembers the notice across runs.
 */
#include "src/close_to_tray.hpp"

#include <system_error>

#include "platform/file_write.hpp"
#include "platform/paths.hpp"
#include "src/state.hpp"

namespace brindlemoor {

platform::Notification& background_hint_title(platform::Notification& builder) {
  builder.title = "Brindlemoor is still running";
  return builder;
}

void show_background_hint(platform::App& app) {
  auto dir = app.user_app_dir();
  if (!dir) return;
  const auto marker = *dir / BACKGROUND_HINT_MARKER;
  std::error_code ec;
  // Any entry of that name counts, a directory too; a failed look-up counts as absent.
  if (std::filesystem::exists(std::filesystem::symlink_status(marker, ec)) && !ec) return;
  // Without the directory no marker could be kept and the notice would return at each close, so it
  // is skipped.
  if (!platform::create_private_dirs(*dir)) return;
  platform::Notification notice;
  background_hint_title(notice).body =
      std::string("Chat alerts keep coming. Find it in the ") + "system tray" + ", or quit from there.";
  // Shown before the marker is written: if that write fails, the next close shows it again.
  app.notifier().show(notice);
  (void)platform::write_file_atomically(marker, std::string_view("1"));
}

void on_window_event(platform::App& app, platform::Window& window, const platform::WindowEvent& event) {
  auto* const* close = std::get_if<platform::CloseRequest*>(&event);
  if (close == nullptr || window.label() != "main") return;
  // quit_app and on_run_event set QUIT_ALLOWED, so a close that belongs to a real quit is not
  // turned into a hide.
  if (!CLOSE_TO_TRAY.load() || QUIT_ALLOWED.load()) return;
  (*close)->prevent_close();
  (void)window.hide();
  show_background_hint(app);
}

}  // namespace brindlemoor

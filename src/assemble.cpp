/*
 * Puts together the Builder that run passes to build_application: the services, then the
 * window-event handler, the page's commands and the setup step. The exit handler is not among
 * them, as run gives on_run_event to the loop itself.
 */
#include "src/assemble.hpp"

#include "platform/services/autostart.hpp"
#include "platform/services/clipboard.hpp"
#include "platform/services/deep_link.hpp"
#include "platform/services/dialog.hpp"
#include "platform/services/fs.hpp"
#include "platform/services/http.hpp"
#include "platform/services/notification.hpp"
#include "platform/services/opener.hpp"
#include "platform/services/process.hpp"
#include "platform/services/single_instance.hpp"
#include "platform/services/updater.hpp"
#include "platform/services/window_state.hpp"
#include "src/close_to_tray.hpp"
#include "src/commands.hpp"
#include "src/run.hpp"
#include "src/setup.hpp"

namespace brindlemoor {

platform::Builder assemble() {
  platform::Builder builder;
  // The callback may come before the main window exists; it then keeps the token for setup_app.
  // The window-state flags are 55 = 1 + 2 + 4 + 16 + 32, everything but STATE_VISIBLE (8), so
  // stored state does not undo a hidden start.
  builder.plugin(platform::make_single_instance_service(second_instance_callback))
      .plugin(std::make_unique<platform::DeepLinkService>())
      .plugin(platform::make_http_service())
      .plugin(platform::make_opener_service())
      .plugin(platform::make_notification_service())
      .plugin(platform::make_window_state_service({WINDOW_STATE_FLAGS, ".window-state.json"}))
      .plugin(platform::make_autostart_service())
      .plugin(platform::make_updater_service())
      .plugin(platform::make_process_service())
      .plugin(platform::make_dialog_service())
      .plugin(platform::make_fs_service())
      .plugin(platform::make_clipboard_service());
  builder.window_event_handler = on_window_event;
  builder.commands = own_commands();
  builder.setup = setup_app;
  return builder;
}

}  // namespace brindlemoor

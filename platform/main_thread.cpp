/*
 * Runs a task on the main loop through a GLib idle source, which a thread other than the main one
 * may add.
 */
#include "platform/main_thread.hpp"

#include <glib.h>

namespace platform {

void post_to_main(std::function<void()> task) {
  // The source outlives this call, so it owns a heap copy, deleted by its destroy notify.
  auto* heap = new std::function<void()>(std::move(task));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace platform

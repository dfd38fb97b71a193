#pragma once
// A window whose page's web process ended abnormally loads the page again, shown or
// hidden as it was, so the member comes back where they were and chat alerts come again.
// When the process keeps ending (platform/page_crashes.hpp) the window shows a plain
// native notice with "Try again" instead.
#include <functional>

#include "platform/gtk/gtk_window.hpp"
#include "platform/page_crashes.hpp"

namespace platform::gtk {

class PageRecovery {
 public:
  // `page_gone` runs once the page is gone, before anything is loaded again (its listeners
  // went with it). Dropped no later than the window's view.
  PageRecovery(GtkShellWindow& window, std::function<void()> page_gone);
  ~PageRecovery();
  PageRecovery(const PageRecovery&) = delete;
  PageRecovery& operator=(const PageRecovery&) = delete;

 private:
  static void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self);
  static void on_try_again(GtkButton*, gpointer self);
  void offer_try_again();

  GtkShellWindow& window_;
  std::function<void()> page_gone_;
  PageCrashes crashes_;
};

}  // namespace platform::gtk

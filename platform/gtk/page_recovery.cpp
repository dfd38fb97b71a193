/*
 * Listens for the end of the view's web process and decides between an immediate reload and a
 * notice with a button. A deliberate end stops at a log line; any other goes to `crashes_` for a
 * verdict, then `page_gone_` runs, then one of the two paths is taken. The button leads back to
 * the same reload, after the window is told to show the page again.
 */
#include "platform/gtk/page_recovery.hpp"

#include <cstdio>
#include <utility>

namespace platform::gtk {

PageRecovery::PageRecovery(GtkShellWindow& window, std::function<void()> page_gone)
    : window_(window), page_gone_(std::move(page_gone)) {
  g_signal_connect(window.web_view(), "web-process-terminated", G_CALLBACK(on_terminated), this);
}

// The signal carries a raw `this`, so the handler must come off while the view still exists;
// otherwise a later crash would call into a destroyed object.
PageRecovery::~PageRecovery() { g_signal_handlers_disconnect_by_data(window_.web_view(), this); }

void PageRecovery::on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  // The program ends a process itself only on purpose (a view that closes, say).
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) {
    std::fprintf(stderr, "the page's process ended: the program ended it\n");
    std::fflush(stderr);
    return;
  }
  auto* self = static_cast<PageRecovery*>(data);
  // Asked once per crash and kept, so that the log line and the branch below act on the same
  // answer.
  const bool ask = self->crashes_.on_crash(PageCrashes::Clock::now()) == PageCrashes::Answer::AskFirst;
  std::fprintf(stderr, "the page's process ended: %s; %s\n",
               reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "it exceeded its memory limit" : "it crashed",
               ask ? "it keeps ending, so the window offers to try again" : "loading the page again");
  std::fflush(stderr);
  self->page_gone_();
  if (ask) {
    self->offer_try_again();
  } else {
    webkit_web_view_reload(view);
  }
}

void PageRecovery::offer_try_again() {
  GtkWidget* notice = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_halign(notice, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(notice, GTK_ALIGN_CENTER);
  GtkWidget* title = gtk_label_new(nullptr);
  gtk_label_set_markup(GTK_LABEL(title), "<span size='large' weight='bold'>Brindlemoor stopped working</span>");
  GtkWidget* text = gtk_label_new(
      "Its page ended three times within a minute, so it was not loaded again.\n"
      "Chat alerts are off until it runs again.");
  gtk_label_set_justify(GTK_LABEL(text), GTK_JUSTIFY_CENTER);
  GtkWidget* button = gtk_button_new_with_mnemonic("_Try again");
  gtk_widget_set_halign(button, GTK_ALIGN_CENTER);
  g_signal_connect(button, "clicked", G_CALLBACK(on_try_again), this);
  gtk_box_pack_start(GTK_BOX(notice), title, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(notice), text, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(notice), button, FALSE, FALSE, 0);
  window_.show_notice(notice);
  // Enter tries again, as a click does.
  gtk_widget_set_can_default(button, TRUE);
  // A widget can become the default only inside a top-level window, so this waits until the notice
  // has been handed to the window.
  gtk_widget_grab_default(button);
  gtk_widget_grab_focus(button);
}

void PageRecovery::on_try_again(GtkButton*, gpointer data) {
  auto* self = static_cast<PageRecovery*>(data);
  std::fprintf(stderr, "loading the page again, as the member asked\n");
  std::fflush(stderr);
  self->window_.show_page();
  webkit_web_view_reload(self->window_.web_view());
}

}  // namespace platform::gtk

/*
 * Connects two signals in turn: the context announces a session, and that session later asks for a
 * view, which the caller's function supplies. One heap copy of the function serves every session;
 * the context's handler owns it and deletes it when disconnected.
 */
#include "platform/gtk/automation.hpp"

#include "manifest/version.hpp"

namespace platform::gtk {
namespace {

using MainView = std::function<WebKitWebView*()>;

// `self` is the function that allow_automation() put on the heap. It is only borrowed here, so the
// session's handler gets no destroy notifier.
void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "brindlemoor");
  webkit_application_info_set_version(info, manifest::VERSION_MAJOR, manifest::VERSION_MINOR, manifest::VERSION_PATCH);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view",
                   G_CALLBACK(+[](WebKitAutomationSession*, gpointer main_view) -> WebKitWebView* {
                     return (*static_cast<MainView*>(main_view))();
                   }),
                   self);
}

}  // namespace

void allow_automation(WebKitWebContext* context, MainView main_view) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  // Kept for as long as the context is, which is the program's life.
  g_signal_connect_data(context, "automation-started", G_CALLBACK(on_automation_started),
                        new MainView(std::move(main_view)),
                        [](gpointer data, GClosure*) { delete static_cast<MainView*>(data); }, GConnectFlags{});
}

}  // namespace platform::gtk

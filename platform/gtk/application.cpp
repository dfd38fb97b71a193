// The running shell on GTK and WebKitGTK: the application the program's handlers see, and
// the host its services start on. It holds the windows with their views, the trays, the
// services and the channel; the web context, automation, navigation, messages to the
// page and the run loop's end are each in a file of their own.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/builder.hpp"
#include "platform/channel/channel.hpp"
#include "platform/graphics_device.hpp"
#include "platform/gtk/automation.hpp"
#include "platform/gtk/compat.hpp"
#include "platform/gtk/core_services.hpp"
#include "platform/gtk/gtk_window.hpp"
#include "platform/gtk/navigation.hpp"
#include "platform/gtk/notifier.hpp"
#include "platform/gtk/page_messages.hpp"
#include "platform/gtk/page_recovery.hpp"
#include "platform/gtk/run_loop.hpp"
#include "platform/gtk/schemes.hpp"
#include "platform/gtk/side_buttons.hpp"
#include "platform/gtk/tray.hpp"
#include "platform/gtk/web_context.hpp"
#include "platform/main_thread.hpp"
#include "platform/paths.hpp"

namespace platform {
namespace gtk {
namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point PROCESS_START = Clock::now();

bool has_arg(const std::vector<std::string>& args, std::string_view wanted) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == wanted) return true;
  }
  return false;
}

// Answers nobody: for calls the shell makes on a page's behalf.
class DroppedAnswer final : public InvokeResponder {
 public:
  void resolve(nlohmann::json) override {}
  void resolve_bytes(Bytes) override {}
  void reject(std::string message) override {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
  }
};

class GtkApp final : public App, public ServiceHost, public Application {
 public:
  GtkApp(Builder builder, manifest::AppManifest manifest, std::vector<std::string> args)
      : builder_(std::move(builder)),
        manifest_(std::move(manifest)),
        args_(std::move(args)),
        loop_([this](const RunEvent& event) { dispatch_run_event(event); }) {
    automation_ = has_arg(args_, "--automation");
    trace_load_ = std::getenv("BRINDLEMOOR_TRACE_LOAD") != nullptr;
    core_ = core_services([this](const std::string& label, const std::string& message) {
      if (auto* window = static_cast<GtkShellWindow*>(get_window(label))) deliver_to_page(window->web_view(), message);
    });
    events_ = static_cast<EventService*>(service("event"));
  }

  Result<void> make_channel() {
    auto table = shell_command_table(std::move(builder_.commands), core_, builder_.services);
    if (!table) return table.error();
    channel_ = std::make_unique<Channel>(*this, std::move(*table), APP_ORIGIN);
    return success();
  }

  Result<void> start_services() {
    for (Service* service : all_services()) {
      if (auto started = service->start(*this); !started) {
        return failure(std::string(service->name()) + ": " + started.error().message);
      }
    }
    return success();
  }

  // --- App ---
  const manifest::AppManifest& manifest() const override { return manifest_; }
  const std::vector<std::string>& args() const override { return args_; }

  Window* get_window(std::string_view label) override {
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second.get();
  }

  void exit(int code) override { loop_.request_exit(code); }

  Result<void> emit(std::string_view event, const nlohmann::json& payload) override {
    return events_->emit(event, payload);
  }

  Result<Tray*> create_tray(TraySettings settings) override {
    if (trays_.contains(settings.id)) return failure("a tray with the id " + settings.id + " exists");
    const std::string id = settings.id;
    auto tray = make_tray(*this, std::move(settings));
    if (!tray) return tray.error();
    Tray* made = tray->get();
    trays_[id] = std::move(*tray);
    return made;
  }

  Tray* tray_by_id(std::string_view id) override {
    auto it = trays_.find(id);
    return it == trays_.end() ? nullptr : it->second.get();
  }

  // Asked for first on a worker as often as on the main thread.
  Notifier& notifier() override {
    std::call_once(notifier_made_, [this] { notifier_ = make_notifier(manifest_.config.product_name); });
    return *notifier_;
  }

  Service* service(std::string_view name) override {
    for (Service* service : all_services()) {
      if (service->name() == name) return service;
    }
    return nullptr;
  }

  Result<std::filesystem::path> user_app_dir() const override {
    return platform::user_app_dir(manifest_.config.identifier);
  }

  // --- ServiceHost ---
  App& app() override { return *this; }
  void on_window_created(std::function<void(Window&)> hook) override { created_hooks_.push_back(std::move(hook)); }
  void on_window_event(std::function<void(Window&, const WindowEvent&)> hook) override {
    window_hooks_.push_back(std::move(hook));
  }
  void on_run_event(std::function<void(const RunEvent&)> hook) override { run_hooks_.push_back(std::move(hook)); }

  // --- Application ---
  [[noreturn]] void run(RunEventHandler handler) override {
    run_handler_ = std::move(handler);
    auto made = gtk::make_web_context(manifest_, [this](WebKitWebView* view, ChannelRequest call, Responder responder) {
      call.window_label = label_of(view);
      channel_->call(std::move(call), std::move(responder));
    });
    if (!made) {
      std::fprintf(stderr, "error while running Brindlemoor: %s\n", made.error().message.c_str());
      std::fflush(stderr);
      _exit(1);
    }
    web_ = std::move(*made);
    if (automation_) {
      // The driver's session controls the main window's view. The driver connects as soon as
      // the context exists and may ask before the loop's first step has made the windows (on
      // a busy machine it can): they are made then.
      allow_automation(web_.context.get(), [this]() -> WebKitWebView* {
        on_loop_ready();
        auto* main = static_cast<GtkShellWindow*>(get_window("main"));
        return main != nullptr ? main->web_view() : nullptr;
      });
    }
    loop_.run([this] { on_loop_ready(); });
  }

 private:
  void on_loop_ready() {
    if (std::exchange(loop_ready_, true)) return;
    dispatch_run_event(RunEvent{RunReady{}});
    for (const auto& settings : manifest_.config.windows) {
      if (settings.create) create_window(settings);
    }
    if (builder_.setup) {
      if (auto done = builder_.setup(*this); !done) {
        std::fprintf(stderr, "Failed to setup app: %s\n", done.error().message.c_str());
        std::fflush(stderr);
        _exit(101);
      }
    }
  }

  void create_window(const manifest::WindowSettings& settings) {
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_.context.get(),
                                              "user-content-manager", web_.content.get(),
                                              "is-controlled-by-automation", automation_ ? TRUE : FALSE, nullptr));
    WebKitSettings* web_settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_developer_extras(web_settings, FALSE);
    // The page is a single-page app and gains nothing from the back/forward cache; a page
    // kept there freezes its unfinished IndexedDB transactions, which then hold the next one's.
    webkit_settings_set_enable_page_cache(web_settings, FALSE);
    // Without a graphics device, painting the page directly beats compositing it in software.
    if (!has_render_node()) {
      webkit_settings_set_hardware_acceleration_policy(web_settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    if (std::getenv("BRINDLEMOOR_CONSOLE") != nullptr) {
      webkit_settings_set_enable_write_console_messages_to_stdout(web_settings, TRUE);
    }
    auto window = std::make_unique<GtkShellWindow>(
        settings, view, [this](GtkShellWindow& w, const WindowEvent& event) { on_window_event(w, event); });
    GtkShellWindow& ref = *window;
    windows_[settings.label] = std::move(window);
    ref.set_base_icon(manifest_.default_window_icon ? &*manifest_.default_window_icon : nullptr);
    route_side_buttons(view);
    keep_on_own_origin(view, [this](WebKitWebView* from, const std::string& address) { open_outside(from, address); });
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
    if (trace_load_) g_signal_connect(view, "notify::uri", G_CALLBACK(on_uri_changed), nullptr);
    g_signal_connect(view, "close", G_CALLBACK(on_view_close), this);
    recoveries_[settings.label] = std::make_unique<PageRecovery>(ref, [this, label = settings.label] {
      // Listeners belong to the document that registered them, and it is gone.
      events_->forget_window(label);
    });
    for (auto& hook : created_hooks_) hook(ref);
    const std::string address = std::string(APP_ORIGIN) + "/" + settings.url;
    webkit_web_view_load_uri(view, address.c_str());
    if (settings.visible) (void)ref.show();
  }

  // A link the member chose goes where the page's own call to the opener would send it,
  // through the same access check and the opener's scope.
  void open_outside(WebKitWebView* view, const std::string& address) {
    ChannelRequest call;
    call.path = "/plugin:opener|open_url";
    call.window_label = label_of(view);
    call.origin = origin_of(webkit_web_view_get_uri(view));
    call.content_type = "application/json";
    const std::string body = nlohmann::json{{"url", address}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    call.body.assign(body.begin(), body.end());
    channel_->call(std::move(call), std::make_shared<DroppedAnswer>());
  }

  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<GtkApp*>(data);
    // Listeners belong to the document that registered them: once another document is in
    // the view (a reload), the old one's are gone and its events with them.
    if (event == WEBKIT_LOAD_COMMITTED) self->events_->forget_window(self->label_of(view));
    if (event == WEBKIT_LOAD_FINISHED && self->trace_load_) {
      const auto ms = std::chrono::duration<double, std::milli>(Clock::now() - PROCESS_START).count();
      const char* uri = webkit_web_view_get_uri(view);
      std::fprintf(stderr, "page-loaded %.1f %s\n", ms, uri != nullptr ? uri : "");
      std::fflush(stderr);
    }
  }

  // Traced with the loads: where the page is, as its router moves.
  static void on_uri_changed(WebKitWebView* view, GParamSpec*, gpointer) {
    const char* uri = webkit_web_view_get_uri(view);
    std::fprintf(stderr, "page-address %s\n", uri != nullptr ? uri : "");
    std::fflush(stderr);
  }

  static void on_view_close(WebKitWebView*, gpointer data) {
    auto* self = static_cast<GtkApp*>(data);
    // A driver ends its session by closing the view; the program goes with it.
    if (self->automation_) self->loop_.request_exit(0);
  }

  void on_window_event(GtkShellWindow& window, const WindowEvent& event) {
    for (auto& hook : window_hooks_) hook(window, event);
    if (builder_.window_event_handler) builder_.window_event_handler(*this, window, event);
    if (std::holds_alternative<WindowDestroyed>(event)) {
      events_->forget_window(window.label());
      recoveries_.erase(window.label());
      auto it = windows_.find(window.label());
      if (it != windows_.end()) {
        // The window object is inside its own signal: free it once the signal is done.
        auto* gone = it->second.release();
        windows_.erase(it);
        post_to_main([gone] { delete gone; });
      }
      if (windows_.empty()) loop_.request_exit(std::nullopt);
    }
  }

  void dispatch_run_event(const RunEvent& event) {
    for (auto& hook : run_hooks_) hook(event);
    if (run_handler_) run_handler_(*this, event);
#if BRINDLEMOOR_TEST_OVERRIDES
    // The tests make a driven run's way out as slow as a busy disk and bus can, to start a
    // copy while this one ends.
    if (std::holds_alternative<RunExit>(event) && automation_) {
      if (const char* ms = std::getenv("BRINDLEMOOR_TEST_EXIT_DELAY_MS")) {
        std::fprintf(stderr, "the run has ended; the process ends in %s ms\n", ms);
        std::fflush(stderr);
        std::this_thread::sleep_for(std::chrono::milliseconds(std::strtoul(ms, nullptr, 10)));
      }
    }
#endif
  }

  std::string label_of(WebKitWebView* view) {
    for (auto& [label, window] : windows_) {
      if (window->web_view() == view) return label;
    }
    return {};
  }

  std::vector<Service*> all_services() {
    std::vector<Service*> all;
    for (auto& service : core_) all.push_back(service.get());
    for (auto& service : builder_.services) all.push_back(service.get());
    return all;
  }

  Builder builder_;
  manifest::AppManifest manifest_;
  std::vector<std::string> args_;
  bool automation_ = false;
  bool trace_load_ = false;
  bool loop_ready_ = false;
  RunLoop loop_;
  RunEventHandler run_handler_;
  WebContext web_;
  std::map<std::string, std::unique_ptr<GtkShellWindow>, std::less<>> windows_;
  std::map<std::string, std::unique_ptr<PageRecovery>, std::less<>> recoveries_;
  std::vector<std::function<void(Window&)>> created_hooks_;
  std::vector<std::function<void(Window&, const WindowEvent&)>> window_hooks_;
  std::vector<std::function<void(const RunEvent&)>> run_hooks_;
  std::vector<std::unique_ptr<Service>> core_;
  EventService* events_ = nullptr;
  std::unique_ptr<Channel> channel_;
  std::map<std::string, std::unique_ptr<Tray>, std::less<>> trays_;
  std::once_flag notifier_made_;
  std::unique_ptr<Notifier> notifier_;
};

}  // namespace
}  // namespace gtk

Result<std::unique_ptr<Application>> build_application(Builder builder, manifest::AppManifest manifest,
                                                       std::vector<std::string> args) {
  auto app = std::make_unique<gtk::GtkApp>(std::move(builder), std::move(manifest), std::move(args));
  if (auto made = app->make_channel(); !made) return made.error();
  // Services first: a second copy of the program ends here, before the display is opened.
  if (auto started = app->start_services(); !started) return started.error();
  if (!gtk_init_check(nullptr, nullptr)) return failure("cannot open the display");
  return std::unique_ptr<Application>(std::move(app));
}

}  // namespace platform

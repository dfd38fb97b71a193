// The running shell on GTK and WebKitGTK: services, windows with their web views, the
// command channel and the run loop.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/builder.hpp"
#include "platform/event_registry.hpp"
#include "platform/gtk/compat.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/gtk_window.hpp"
#include "platform/gtk/notifier.hpp"
#include "platform/gtk/tray.hpp"
#include "platform/gtk/schemes.hpp"
#include "platform/gtk/window_commands.hpp"
#include "platform/main_thread.hpp"
#include "platform/navigation_policy.hpp"
#include "platform/paths.hpp"
#include "platform/services/app_commands.hpp"
#include "platform/services/webview_commands.hpp"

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

// Defined before any script of the page runs; the page's shell interface looks for it.
constexpr const char* SHELL_MARKER_SCRIPT =
    "Object.defineProperty(window, '__BRINDLEMOOR_SHELL__', {"
    "value: Object.freeze({ os: 'linux', ipc: 'ipc://localhost/' }), writable: false, configurable: false });";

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
      : builder_(std::move(builder)), manifest_(std::move(manifest)), args_(std::move(args)) {
    automation_ = has_arg(args_, "--automation");
    trace_load_ = std::getenv("BRINDLEMOOR_TRACE_LOAD") != nullptr;
    register_event_commands();
    register_app_commands(*this);
    register_webview_commands(*this);
    register_window_commands(*this);
  }

  Result<void> start_services() {
    for (auto& service : builder_.services) {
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

  void exit(int code) override { request_exit(code); }

  Result<void> emit(std::string_view event, const nlohmann::json& payload) override {
    if (!is_valid_event_name(event)) return failure("invalid event name");
    for (const auto& listener : events_.listeners(event)) {
      WebKitWebView* view = view_for(listener.target);
      if (view == nullptr) continue;
      const nlohmann::json message = {{"event", event}, {"id", listener.id}, {"payload", payload}};
      deliver_to_page(view, message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    return success();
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

  Notifier& notifier() override {
    if (!notifier_) notifier_ = make_notifier(manifest_.config.product_name);
    return *notifier_;
  }

  Service* service(std::string_view name) override {
    for (auto& service : builder_.services) {
      if (service->name() == name) return service.get();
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
  void register_command(std::string full_name, InvokeHandler handler) override {
    service_commands_[std::move(full_name)] = std::move(handler);
  }

  // --- Application ---
  [[noreturn]] void run(RunEventHandler handler) override {
    run_handler_ = std::move(handler);
    if (auto made = make_web_context(); !made) {
      std::fprintf(stderr, "error while running Brindlemoor: %s\n", made.error().message.c_str());
      std::fflush(stderr);
      _exit(1);
    }
    g_idle_add_full(
        G_PRIORITY_HIGH_IDLE,
        [](gpointer self) -> gboolean {
          static_cast<GtkApp*>(self)->on_loop_ready();
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
    loop_running_ = true;
    gtk_main();
    loop_running_ = false;
    finish(exit_code_);
  }

  // Automation: the driver's session asks for the view it controls. The driver connects as
  // soon as the context exists and may ask before the loop's first step has made the
  // windows (on a busy machine it can): they are made then.
  WebKitWebView* automation_view() {
    on_loop_ready();
    Window* main = get_window("main");
    return main != nullptr ? static_cast<GtkShellWindow*>(main)->web_view() : nullptr;
  }

 private:
  Result<void> make_web_context() {
    auto data = data_home();
    auto cache = cache_home();
    if (!data || !cache) return failure("no data directory for this user");
    const auto data_dir = *data / manifest_.config.identifier / "webview";
    const auto cache_dir = *cache / manifest_.config.identifier / "webview";
    // The web view's stored data (the session token among it) stays private to the user.
    if (auto made = create_private_dirs(data_dir); !made) return made.error();
    if (auto made = create_private_dirs(cache_dir); !made) return made.error();
    GObjectPtr<WebKitWebsiteDataManager> data_manager(WEBKIT_WEBSITE_DATA_MANAGER(
        g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data_dir.c_str(),
                     "base-cache-directory", cache_dir.c_str(), nullptr)));
    context_.reset(webkit_web_context_new_with_website_data_manager(data_manager.get()));
    register_app_scheme(context_.get(), manifest_);
    register_ipc_scheme(context_.get(), [this](WebKitWebView* view, InvokeRequest call, Responder responder) {
      dispatch_call(view, std::move(call), std::move(responder));
    });
    content_.reset(webkit_user_content_manager_new());
    const char* allow[] = {"app://localhost/*", nullptr};
    WebKitUserScript* marker = webkit_user_script_new(SHELL_MARKER_SCRIPT, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content_.get(), marker);
    webkit_user_script_unref(marker);
    if (automation_) {
      webkit_web_context_set_automation_allowed(context_.get(), TRUE);
      g_signal_connect(context_.get(), "automation-started", G_CALLBACK(on_automation_started), this);
    }
    return success();
  }

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "brindlemoor");
    webkit_application_info_set_version(info, manifest::VERSION_MAJOR, manifest::VERSION_MINOR, manifest::VERSION_PATCH);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view",
                     G_CALLBACK(+[](WebKitAutomationSession*, gpointer app) -> WebKitWebView* {
                       return static_cast<GtkApp*>(app)->automation_view();
                     }),
                     self);
  }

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
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                              "user-content-manager", content_.get(),
                                              "is-controlled-by-automation", automation_ ? TRUE : FALSE, nullptr));
    WebKitSettings* web_settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_developer_extras(web_settings, FALSE);
    // The page is a single-page app and gains nothing from the back/forward cache; a page
    // kept there freezes its unfinished IndexedDB transactions, which then hold the next one's.
    webkit_settings_set_enable_page_cache(web_settings, FALSE);
    if (std::getenv("BRINDLEMOOR_CONSOLE") != nullptr) {
      webkit_settings_set_enable_write_console_messages_to_stdout(web_settings, TRUE);
    }
    auto window = std::make_unique<GtkShellWindow>(
        settings, view, [this](GtkShellWindow& w, const WindowEvent& event) { on_window_event(w, event); });
    GtkShellWindow& ref = *window;
    windows_[settings.label] = std::move(window);
    ref.set_base_icon(manifest_.default_window_icon ? &*manifest_.default_window_icon : nullptr);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view, "close", G_CALLBACK(on_view_close), this);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);
    for (auto& hook : created_hooks_) hook(ref);
    const std::string address = std::string(APP_ORIGIN) + "/" + settings.url;
    webkit_web_view_load_uri(view, address.c_str());
    if (settings.visible) (void)ref.show();
  }

  static NavigationKind kind_of(WebKitNavigationType type) {
    switch (type) {
      case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED: return NavigationKind::LinkClicked;
      case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED: return NavigationKind::FormSubmitted;
      case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD: return NavigationKind::BackForward;
      case WEBKIT_NAVIGATION_TYPE_RELOAD: return NavigationKind::Reload;
      case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: return NavigationKind::FormResubmitted;
      default: return NavigationKind::Other;
    }
  }

  // The view keeps to the page's own origin; see navigation_policy.hpp.
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      return FALSE;
    }
    auto* self = static_cast<GtkApp*>(data);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    NavigationRequest request;
    request.address = uri != nullptr ? uri : "";
    request.target = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ? NavigationTarget::NewWindow
                                                                             : NavigationTarget::ThisView;
    request.kind = kind_of(webkit_navigation_action_get_navigation_type(action));
    request.user_gesture = webkit_navigation_action_is_user_gesture(action) != FALSE;
    switch (decide_navigation(request, APP_ORIGIN)) {
      case NavigationVerdict::Follow:
        webkit_policy_decision_use(decision);
        break;
      case NavigationVerdict::OpenOutside:
        webkit_policy_decision_ignore(decision);
        self->open_outside(view, request.address);
        break;
      case NavigationVerdict::Refuse:
        webkit_policy_decision_ignore(decision);
        break;
    }
    return TRUE;
  }

  // A link the member chose goes where the page's own call to the opener would send it,
  // through the same access check and the opener's scope.
  void open_outside(WebKitWebView* view, const std::string& address) {
    InvokeRequest call;
    call.command = "plugin:opener|open_url";
    call.origin = origin_of(webkit_web_view_get_uri(view));
    call.payload = nlohmann::json{{"url", address}};
    dispatch_call(view, std::move(call), std::make_shared<DroppedAnswer>());
  }

  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<GtkApp*>(data);
    // Listeners belong to the document that registered them: once another document is in
    // the view (a reload), the old one's are gone and its events with them.
    if (event == WEBKIT_LOAD_COMMITTED) self->events_.forget_target(reinterpret_cast<std::uintptr_t>(view));
    if (event == WEBKIT_LOAD_FINISHED && self->trace_load_) {
      const auto ms = std::chrono::duration<double, std::milli>(Clock::now() - PROCESS_START).count();
      std::fprintf(stderr, "page-loaded %.1f\n", ms);
      std::fflush(stderr);
    }
  }

  // The page is gone from the view; the output says why, for whoever reads it afterwards.
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
    const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED                 ? "it crashed"
                      : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "it exceeded its memory limit"
                                                                           : "the program ended it";
    std::fprintf(stderr, "the page's process ended: %s\n", why);
    std::fflush(stderr);
  }

  static void on_view_close(WebKitWebView*, gpointer data) {
    auto* self = static_cast<GtkApp*>(data);
    // A driver ends its session by closing the view; the program goes with it.
    if (self->automation_) self->request_exit(0);
  }

  void on_window_event(GtkShellWindow& window, const WindowEvent& event) {
    for (auto& hook : window_hooks_) hook(window, event);
    if (builder_.window_event_handler) builder_.window_event_handler(*this, window, event);
    if (std::holds_alternative<WindowDestroyed>(event)) {
      events_.forget_target(reinterpret_cast<std::uintptr_t>(window.web_view()));
      auto it = windows_.find(window.label());
      if (it != windows_.end()) {
        // The window object is inside its own signal: free it once the signal is done.
        auto* gone = it->second.release();
        windows_.erase(it);
        post_to_main([gone] { delete gone; });
      }
      if (windows_.empty()) request_exit(std::nullopt);
    }
  }

  void dispatch_run_event(const RunEvent& event) {
    for (auto& hook : run_hooks_) hook(event);
    if (run_handler_) run_handler_(*this, event);
  }

  void request_exit(std::optional<int> code) {
    if (exiting_) return;
    ExitRequest request(code);
    dispatch_run_event(RunEvent{&request});
    if (request.prevented()) return;
    exiting_ = true;
    exit_code_ = code.value_or(0);
    if (loop_running_) {
      gtk_main_quit();
    } else {
      finish(exit_code_);
    }
  }

  [[noreturn]] void finish(int code) {
    dispatch_run_event(RunEvent{RunExit{code}});
    std::fflush(stdout);
    std::fflush(stderr);
    // Web processes end with the connection; skipping global destructors avoids tearing
    // down the toolkit in an order it does not expect.
    _exit(code);
  }

  // The page's side of events: listeners are kept per web view, so an event goes only
  // where a listener waits and a view that goes away takes its listeners with it.
  void register_event_commands() {
    const auto event_name = [](const InvokeRequest& call) -> std::optional<std::string> {
      const auto* args = std::get_if<nlohmann::json>(&call.payload);
      if (args == nullptr || !args->is_object()) return std::nullopt;
      auto it = args->find("event");
      if (it == args->end() || !it->is_string() || !is_valid_event_name(it->get<std::string>())) return std::nullopt;
      return it->get<std::string>();
    };
    register_command("plugin:event|listen", [this, event_name](App&, const InvokeRequest& call, const Responder& r) {
      auto event = event_name(call);
      Window* window = get_window(call.window_label);
      if (!event || window == nullptr) {
        r->reject("invalid event name");
        return true;
      }
      const auto target = reinterpret_cast<std::uintptr_t>(static_cast<GtkShellWindow*>(window)->web_view());
      r->resolve(events_.listen(target, *event));
      return true;
    });
    register_command("plugin:event|unlisten", [this, event_name](App&, const InvokeRequest& call, const Responder& r) {
      auto event = event_name(call);
      Window* window = get_window(call.window_label);
      const auto& args = std::get<nlohmann::json>(call.payload);
      auto id = args.find("eventId");
      if (!event || window == nullptr || id == args.end() || !id->is_number_unsigned()) {
        r->reject("invalid listener");
        return true;
      }
      const auto target = reinterpret_cast<std::uintptr_t>(static_cast<GtkShellWindow*>(window)->web_view());
      events_.unlisten(target, *event, id->get<std::uint32_t>());
      r->resolve(nullptr);
      return true;
    });
    const auto emit_command = [this, event_name](App&, const InvokeRequest& call, const Responder& r) {
      auto event = event_name(call);
      if (!event) {
        r->reject("invalid event name");
        return true;
      }
      const auto& args = std::get<nlohmann::json>(call.payload);
      auto payload = args.find("payload");
      (void)emit(*event, payload == args.end() ? nlohmann::json(nullptr) : *payload);
      r->resolve(nullptr);
      return true;
    };
    register_command("plugin:event|emit", emit_command);
    // One page in one window: every target is that page.
    register_command("plugin:event|emit_to", emit_command);
  }

  WebKitWebView* view_for(std::uintptr_t target) {
    for (auto& [label, window] : windows_) {
      if (reinterpret_cast<std::uintptr_t>(window->web_view()) == target) return window->web_view();
    }
    return nullptr;
  }

  std::string label_of(WebKitWebView* view) {
    for (auto& [label, window] : windows_) {
      if (window->web_view() == view) return label;
    }
    return {};
  }

  static void deliver_to_page(WebKitWebView* view, const std::string& message) {
    GVariantDict dict;
    g_variant_dict_init(&dict, nullptr);
    g_variant_dict_insert(&dict, "message", "s", message.c_str());
    GVariant* arguments = g_variant_dict_end(&dict);
    constexpr const char* body =
        "if (window.__BRINDLEMOOR_IPC__) { window.__BRINDLEMOOR_IPC__.dispatch(message); }";
    webkit_web_view_call_async_javascript_function(view, body, -1, arguments, nullptr, nullptr, nullptr, nullptr,
                                                   nullptr);
  }

  void dispatch_call(WebKitWebView* view, InvokeRequest call, Responder responder) {
    call.window_label = label_of(view);
    if (call.command.rfind("plugin:", 0) == 0) {
      auto grants = manifest_.capability.check(call.command, call.window_label, call.origin);
      if (!grants) {
        responder->reject("Command " + call.command + " not allowed by ACL");
        return;
      }
      call.grants = std::move(*grants);
      auto it = service_commands_.find(call.command);
      if (it == service_commands_.end() || !it->second(*this, call, responder)) {
        responder->reject("Command " + call.command + " not found");
      }
      return;
    }
    if (call.origin != APP_ORIGIN) {
      responder->reject("Command " + call.command + " not allowed by ACL");
      return;
    }
    if (!builder_.invoke_handler || !builder_.invoke_handler(*this, call, responder)) {
      responder->reject("Command " + call.command + " not found");
    }
  }

  Builder builder_;
  manifest::AppManifest manifest_;
  std::vector<std::string> args_;
  bool automation_ = false;
  bool trace_load_ = false;
  bool loop_running_ = false;
  bool loop_ready_ = false;
  bool exiting_ = false;
  int exit_code_ = 0;
  RunEventHandler run_handler_;
  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<WebKitUserContentManager> content_;
  std::map<std::string, std::unique_ptr<GtkShellWindow>, std::less<>> windows_;
  std::vector<std::function<void(Window&)>> created_hooks_;
  std::vector<std::function<void(Window&, const WindowEvent&)>> window_hooks_;
  std::vector<std::function<void(const RunEvent&)>> run_hooks_;
  std::map<std::string, InvokeHandler, std::less<>> service_commands_;
  EventRegistry events_;
  std::map<std::string, std::unique_ptr<Tray>, std::less<>> trays_;
  std::unique_ptr<Notifier> notifier_;
};

}  // namespace
}  // namespace gtk

Result<std::unique_ptr<Application>> build_application(Builder builder, manifest::AppManifest manifest,
                                                       std::vector<std::string> args) {
  auto app = std::make_unique<gtk::GtkApp>(std::move(builder), std::move(manifest), std::move(args));
  // Services first: a second copy of the program ends here, before the display is opened.
  if (auto started = app->start_services(); !started) return started.error();
  if (!gtk_init_check(nullptr, nullptr)) return failure("cannot open the display");
  return std::unique_ptr<Application>(std::move(app));
}

}  // namespace platform

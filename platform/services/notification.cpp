/*
 * Offers the page two groups of commands, one asking about permission and one showing a
 * notification, each built by a small lambda so that several command names share one behaviour.
 * The permission commands all ask the notifier whether a server is available, and
 * request_permission prompts nobody. Showing reads the options, attaches a click handler and
 * passes the result to the notifier on the main thread.
 */
#include "platform/services/notification.hpp"


namespace platform {
namespace {

// Brings the window that asked for the notification forward, wherever it is.
void bring_forward(App& app, const std::string& label) {
  Window* window = app.get_window(label);
  // The window may have been closed between the notification and the click; then the click does
  // nothing.
  if (window == nullptr) return;
  (void)window->show();
  (void)window->unminimize();
  (void)window->set_focus();
}

const Field OPTIONS{"options", ValueType::object({{"title", ValueType::string()},
                                                   {"body", ValueType::string(), Presence::Optional},
                                                   {"icon", ValueType::string(), Presence::Optional}})};

Notification read_notification(const Call& call) {
  // Dereferenced without a check: this relies on the command declaring OPTIONS, where "options"
  // and its "title" are not optional. Only body and icon are tested for presence.
  const nlohmann::json& options = *call.args.find("options");
  Notification notification;
  notification.title = options.at("title").get<std::string>();
  if (const auto* body = field_of(options, "body")) notification.body = body->get<std::string>();
  if (const auto* icon = field_of(options, "icon")) notification.icon = icon->get<std::string>();
  return notification;
}

class NotificationService final : public Service {
 public:
  std::string_view name() const override { return "notification"; }

  std::vector<Command> commands() override {
    // The server check waits on D-Bus, so it runs on a worker and answers from there.
    const auto permission = [](const char* command, bool as_text) {
      return Command{std::string("plugin:notification|") + command, Arguments::none(), Thread::named("blocking"),
                     answer_with([as_text](const Call& call) -> Result<nlohmann::json> {
                       const bool granted = call.app.notifier().server_available();
                       // The same check answers in two forms: text for the two commands that speak
                       // of a permission state, a boolean for is_permission_granted.
                       if (as_text) return granted ? "granted" : "denied";
                       return granted;
                     })};
    };
    const auto show = [](const char* command) {
      return Command{std::string("plugin:notification|") + command, Arguments::json({OPTIONS}), Thread::main(),
                     answer_with([](const Call& call) -> Result<nlohmann::json> {
                       Notification notification = read_notification(call);
                       // The click comes after this call has ended, so the label is copied. The
                       // app is held by reference and must outlive the handler.
                       notification.on_activated = [&app = call.app, label = call.window_label] {
                         bring_forward(app, label);
                       };
                       call.app.notifier().show(notification);
                       return nullptr;
                     })};
    };
    return {permission("is_permission_granted", false), permission("permission_state", true),
            permission("request_permission", true), show("notify"), show("show")};
  }
};

}  // namespace

std::unique_ptr<Service> make_notification_service() { return std::make_unique<NotificationService>(); }

}  // namespace platform

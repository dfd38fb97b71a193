#include "platform/services/notification.hpp"

#include "platform/services/blocking_worker.hpp"
#include "platform/services/service_args.hpp"

namespace platform {
namespace {

// Brings the window that asked for the notification forward, wherever it is.
void bring_forward(App& app, const std::string& label) {
  Window* window = app.get_window(label);
  if (window == nullptr) return;
  (void)window->show();
  (void)window->unminimize();
  (void)window->set_focus();
}

Result<Notification> read_notification(const InvokeRequest& call, std::string_view command) {
  const ServiceArgs args(call, command);
  auto options = args.object("options");
  if (!options) return options.error();
  InvokeRequest inner;
  inner.payload = **options;
  const ServiceArgs fields(inner, command);
  auto title = fields.string("title");
  auto body = fields.optional_string("body");
  auto icon = fields.optional_string("icon");
  if (!title) return title.error();
  if (!body) return body.error();
  if (!icon) return icon.error();
  Notification notification;
  notification.title = std::move(*title);
  notification.body = body->value_or("");
  notification.icon = std::move(*icon);
  return notification;
}

class NotificationService final : public Service {
 public:
  std::string_view name() const override { return "notification"; }

  Result<void> start(ServiceHost& host) override {
    // The server check waits on D-Bus, so it is made on the worker and answered from there.
    const auto permission = [this](bool as_text) {
      return [this, as_text](App& app, const InvokeRequest&, const Responder& r) {
        Notifier& notifier = app.notifier();
        worker_.run([&notifier, r, as_text] {
          const bool granted = notifier.server_available();
          if (as_text) r->resolve(granted ? "granted" : "denied");
          else r->resolve(granted);
        });
        return true;
      };
    };
    host.register_command("plugin:notification|is_permission_granted", permission(false));
    host.register_command("plugin:notification|permission_state", permission(true));
    host.register_command("plugin:notification|request_permission", permission(true));
    for (const char* command : {"notify", "show"}) {
      host.register_command(std::string("plugin:notification|") + command,
                            [command](App& app, const InvokeRequest& call, const Responder& r) {
                              auto notification = read_notification(call, command);
                              if (!notification) {
                                r->reject(notification.error().message);
                                return true;
                              }
                              notification->on_activated = [&app, label = call.window_label] {
                                bring_forward(app, label);
                              };
                              app.notifier().show(*notification);
                              r->resolve(nullptr);
                              return true;
                            });
    }
    return success();
  }

 private:
  BlockingWorker worker_;
};

}  // namespace

std::unique_ptr<Service> make_notification_service() { return std::make_unique<NotificationService>(); }

}  // namespace platform

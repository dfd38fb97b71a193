// Desktop notifications through libnotify. Its calls block on D-Bus, so they all run on
// one worker thread of the notifier's own; the main thread only hands notifications over.
#include <libnotify/notify.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "manifest/utf8.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/notifier.hpp"
#include "platform/gtk/session_bus.hpp"
#include "platform/main_thread.hpp"

namespace platform::gtk {
namespace {

constexpr int CALL_TIMEOUT_MS = 1000;
// Longer texts are shortened: a notification is one bus message, and a bus drops a client
// whose message is over its limit; no desktop shows more than a few lines anyway.
constexpr std::size_t MAX_TEXT_CHARACTERS = 500;

// Whether the server reads the body as markup (a small subset of HTML), where "<" and "&"
// begin a tag or an entity. Asked for each notification: the server may have changed.
bool server_reads_markup() {
  GList* caps = notify_get_server_caps();
  bool markup = false;
  for (GList* cap = caps; cap != nullptr && !markup; cap = cap->next) {
    markup = g_strcmp0(static_cast<const char*>(cap->data), "body-markup") == 0;
  }
  g_list_free_full(caps, g_free);
  return markup;
}

// The body as the member is to read it: the page's text, never markup of its own.
std::string body_text(const std::string& body) {
  std::string text = manifest::shortened(body, MAX_TEXT_CHARACTERS);
  if (text.empty() || !server_reads_markup()) return text;
  const GCharPtr escaped(g_markup_escape_text(text.c_str(), static_cast<gssize>(text.size())));
  return escaped.get();
}

class LibnotifyNotifier final : public Notifier {
 public:
  LibnotifyNotifier(std::string app_name, std::function<void()> on_activated)
      : app_name_(std::move(app_name)), on_activated_(std::move(on_activated)), worker_([this] { run(); }) {}

  // Notifications already handed over are still sent before the worker ends.
  ~LibnotifyNotifier() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    worker_.join();
  }

  LibnotifyNotifier(const LibnotifyNotifier&) = delete;
  LibnotifyNotifier& operator=(const LibnotifyNotifier&) = delete;

  void show(const Notification& notification) override {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(notification);
    }
    wake_.notify_one();
  }

  bool server_available() override { return notification_server_available(); }

 private:
  void run() {
    for (;;) {
      Notification next;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        next = std::move(queue_.front());
        queue_.pop_front();
      }
      send(next);
    }
  }

  void send(const Notification& notification) {
    // Without the bus there is nobody to show it to; libnotify would only find a new connection.
    if (session_bus() == nullptr) return;
    if (!notify_is_initted() && !notify_init(app_name_.c_str())) return;
    const std::string title = manifest::shortened(notification.title, MAX_TEXT_CHARACTERS);
    const std::string body = body_text(notification.body);
    NotifyNotification* raw = notify_notification_new(title.c_str(), body.c_str(),
                                                      notification.icon ? notification.icon->c_str() : nullptr);
    GObjectPtr<NotifyNotification> sent(raw);
    const std::function<void()>& on_activated = notification.on_activated ? notification.on_activated : on_activated_;
    if (on_activated) {
      notify_notification_add_action(raw, "default", "Open", &LibnotifyNotifier::on_action,
                                     new std::function<void()>(on_activated),
                                     [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
      // An action is only delivered while its notification object lives, so it lives
      // until the server reports the notification closed (on the main thread).
      g_signal_connect(raw, "closed", G_CALLBACK(+[](NotifyNotification* closed, gpointer) { g_object_unref(closed); }),
                       nullptr);
    }
    GError* raw_error = nullptr;
    const bool shown = notify_notification_show(raw, &raw_error);
    GErrorPtr error(raw_error);  // a notice that cannot be shown is dropped without a word
    if (on_activated && shown) (void)sent.release();
  }

  static void on_action(NotifyNotification*, char*, gpointer data) {
    post_to_main(*static_cast<std::function<void()>*>(data));
  }

  std::string app_name_;
  std::function<void()> on_activated_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Notification> queue_;
  bool stopping_ = false;
  std::thread worker_;  // last: starts once everything it uses exists
};

}  // namespace

std::unique_ptr<Notifier> make_notifier(std::string app_name, std::function<void()> on_activated) {
  return std::make_unique<LibnotifyNotifier>(std::move(app_name), std::move(on_activated));
}

bool notification_server_available() {
  GDBusConnection* bus = session_bus();
  if (bus == nullptr) return false;
  auto ask = [&](const char* method, const GVariantType* reply_type, GVariant* arguments) {
    return g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                       "org.freedesktop.DBus", method, arguments, reply_type, G_DBUS_CALL_FLAGS_NONE,
                                       CALL_TIMEOUT_MS, nullptr, nullptr);
  };
  constexpr const char* NAME = "org.freedesktop.Notifications";
  gboolean owned = FALSE;
  if (const GVariantPtr reply{ask("NameHasOwner", G_VARIANT_TYPE("(b)"), g_variant_new("(s)", NAME))}) {
    g_variant_get(reply.get(), "(b)", &owned);
  }
  if (owned) return true;
  bool available = false;
  // A server that the bus starts on the first call is as good as a running one.
  if (const GVariantPtr activatable{ask("ListActivatableNames", G_VARIANT_TYPE("(as)"), nullptr)}) {
    GVariantIter* raw_names = nullptr;
    g_variant_get(activatable.get(), "(as)", &raw_names);
    const GVariantIterPtr names(raw_names);
    const gchar* name = nullptr;
    while (!available && g_variant_iter_next(names.get(), "&s", &name)) available = g_str_equal(name, NAME);
  }
  return available;
}

}  // namespace platform::gtk

/*
 * Shows the tray icon by exporting an item object and a menu object on the session bus and
 * announcing them to the StatusNotifier watcher. start exports both, takes a bus name and then
 * watches for the watcher; each new owner of the watcher's name triggers a registration, retried
 * while it fails. The host reads the icon, texts and menu path through property, and its clicks
 * come back through handle_call to the settings' handlers. Replies and timers can outlive the
 * tray, so they reach it through the shared alive_ slot.
 */
#include "platform/gtk/tray_sni.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/tray_dbusmenu.hpp"
#include "platform/gtk/tray_image.hpp"

namespace platform::gtk {
namespace {

constexpr const char* ITEM_INTERFACE = "org.kde.StatusNotifierItem";
constexpr const char* ITEM_PATH = "/StatusNotifierItem";
constexpr const char* MENU_PATH = "/StatusNotifierItem/Menu";
constexpr const char* WATCHER_NAME = "org.kde.StatusNotifierWatcher";
constexpr const char* WATCHER_PATH = "/StatusNotifierWatcher";
// Also the longest time that each of the two synchronous calls, in start and sni_host_registered,
// can block its thread.
constexpr int CALL_TIMEOUT_MS = 2000;
constexpr int REGISTER_ATTEMPTS = 20;
constexpr guint REGISTER_RETRY_MS = 250;

// The types here must agree with what property returns for each name, and the interface name with
// ITEM_INTERFACE.
constexpr const char* INTROSPECTION = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="Activate">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="SecondaryActivate">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="Scroll">
      <arg name="delta" type="i" direction="in"/>
      <arg name="orientation" type="s" direction="in"/>
    </method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus">
      <arg name="status" type="s"/>
    </signal>
  </interface>
</node>)xml";

GDBusInterfaceInfo* interface_info() {
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(INTROSPECTION, nullptr);
  return g_dbus_node_info_lookup_interface(node, ITEM_INTERFACE);
}

// The process id separates programs and the counter separates trays within one. Process 4242 names
// its first tray "org.kde.StatusNotifierItem-4242-1".
std::string item_bus_name() {
  static std::atomic<unsigned> counter{0};
  return "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

// With no element to infer it from, the element type has to be stated.
GVariant* empty_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

// The tray keeps its state in settings_ and builds property values from it when asked, so a change
// means updating the settings and then sending a signal.
class SniTray final : public Tray {
 public:
  // Expects an icon that passed rgba_image_is_whole, as make_tray ensures; the casts to signed
  // 32-bit sizes rely on it. Nothing is put on the bus until start.
  SniTray(App& app, TraySettings settings, GDBusConnection* connection)
      : app_(app),
        settings_(std::move(settings)),
        connection_(G_DBUS_CONNECTION(g_object_ref(connection))),
        bus_name_(item_bus_name()) {
    if (settings_.icon) {
      icon_width_ = static_cast<std::int32_t>(settings_.icon->width);
      icon_height_ = static_cast<std::int32_t>(settings_.icon->height);
      icon_argb_ = argb32_big_endian(*settings_.icon);
    }
    // A program "demo" with a tray "main" is identified as "demo-main". Without a program name the
    // tray id stands alone.
    const char* program = g_get_prgname();
    item_id_ = program != nullptr ? std::string(program) + "-" + settings_.id : settings_.id;
  }

  // Clears the alive_ slot first, so that a reply or timer still pending finds null. The remaining
  // steps undo start, and each is skipped if start did not get that far, which lets a half-started
  // tray be destroyed too.
  ~SniTray() override {
    *alive_ = nullptr;
    if (watch_ != 0) g_bus_unwatch_name(watch_);
    if (registration_ != 0) g_dbus_connection_unregister_object(connection_.get(), registration_);
    // Withdraws the menu object now, before the name is released, and not later with the other
    // members.
    menu_.reset();
    if (name_owned_) {
      // Dropping the name is how the watcher learns that the item is gone.
      g_dbus_connection_call(connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                             "ReleaseName", g_variant_new("(s)", bus_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE,
                             CALL_TIMEOUT_MS, nullptr, nullptr, nullptr);
    }
  }

  SniTray(const SniTray&) = delete;
  SniTray& operator=(const SniTray&) = delete;

  // The order is needed: property reads menu_, so the menu must exist before the item is exported,
  // and both objects must be in place before a watcher is told the bus name. On failure the steps
  // already taken are left for the destructor to undo.
  Result<void> start() {
    // Capturing this works because the tray owns the menu, so the sink is not kept by the menu
    // beyond the tray's life.
    auto menu = DbusMenu::export_on(connection_.get(), MENU_PATH, settings_.menu, [this](const std::string& item_id) {
      if (settings_.on_menu_event) settings_.on_menu_event(app_, item_id);
    });
    if (!menu) return menu.error();
    menu_ = std::move(menu).value();

    static const GDBusInterfaceVTable vtable = {&SniTray::on_method_call, &SniTray::on_get_property, nullptr, {}};
    GError* raw_error = nullptr;
    registration_ = g_dbus_connection_register_object(connection_.get(), ITEM_PATH, interface_info(), &vtable, this,
                                                      nullptr, &raw_error);
    GErrorPtr error(raw_error);
    if (registration_ == 0) {
      return failure("cannot export the tray item: " + std::string(error ? error->message : "unknown error"));
    }

    // DBUS_NAME_FLAG_DO_NOT_QUEUE: the name carries our process id, so nobody else holds it.
    const GVariantPtr reply(g_dbus_connection_call_sync(
        connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", bus_name_.c_str(), 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, CALL_TIMEOUT_MS,
        nullptr, &raw_error));
    error.reset(raw_error);
    if (!reply) return failure("cannot name the tray item on the bus: " + std::string(error->message));
    guint32 answer = 0;
    g_variant_get(reply.get(), "(u)", &answer);
    // The bus answers 1 when the caller has become the name's owner. With any other answer
    // name_owned_ stays false, so the destructor does not release a name that is not ours.
    if (answer != 1) return failure("the bus name " + bus_name_ + " is taken");
    name_owned_ = true;

    // Registers now if the watcher is there, and again each time a watcher takes the name.
    watch_ =
        g_bus_watch_name_on_connection(connection_.get(), WATCHER_NAME, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                       &SniTray::on_watcher_appeared, &SniTray::on_watcher_vanished, this, nullptr);
    return success();
  }

  const std::string& id() const override { return settings_.id; }

  // The signals carry no text; a host that hears them reads the property again, so the new value
  // is stored first. Both are sent because Title and ToolTip are built from the same text.
  Result<void> set_tooltip(const std::string& tooltip) override {
    settings_.tooltip = tooltip;
    emit("NewTitle");
    emit("NewToolTip");
    return success();
  }

  // Relies on start having succeeded, which make_sni_tray ensures before it hands a tray out. The
  // menu object sends its own update signal, so none is sent for the item.
  Result<void> set_menu(const Menu& menu) override {
    menu_->set_menu(menu);
    return success();
  }

 private:
  // A null destination broadcasts to every listener. The null arguments fit signals declared
  // without any; NewStatus declares one and could not be sent this way.
  void emit(const char* signal) {
    g_dbus_connection_emit_signal(connection_.get(), nullptr, ITEM_PATH, ITEM_INTERFACE, signal, nullptr, nullptr);
  }

  // The host's requests do not tell press from release, so each is reported as one finished click
  // with the button up. The position the host sends is not passed on.
  void icon_event(MouseButton button) {
    if (settings_.on_icon_event)
      settings_.on_icon_event(*this, TrayIconEvent{TrayIconEvent::Kind::Click, button, ButtonState::Up});
  }

  // Offers the icon in one size, as an array of one entry. A 2 x 2 image gives width 2, height 2
  // and 16 bytes; without an icon the array is empty.
  GVariant* pixmaps() const {
    if (icon_argb_.empty()) return empty_pixmaps();
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, icon_argb_.data(), icon_argb_.size(), 1);
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
    g_variant_builder_add(&builder, "(ii@ay)", icon_width_, icon_height_, bytes);
    return g_variant_builder_end(&builder);
  }

  GVariant* property(const std::string& name) const {
    if (name == "Category") return g_variant_new_string("ApplicationStatus");
    if (name == "Id") return g_variant_new_string(item_id_.c_str());
    // Hosts that show no tool tip show the title on hover, so it carries the same text.
    if (name == "Title") return g_variant_new_string(settings_.tooltip.c_str());
    if (name == "Status") return g_variant_new_string("Active");
    if (name == "WindowId") return g_variant_new_int32(0);
    if (name == "IconPixmap") return pixmaps();
    if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") return empty_pixmaps();
    if (name == "ToolTip") {
      // The four parts are icon name, icon pixmaps, title and text; the tooltip goes in as the
      // title.
      return g_variant_new("(s@a(iiay)ss)", "", empty_pixmaps(), settings_.tooltip.c_str(), "");
    }
    if (name == "ItemIsMenu") return g_variant_new_boolean(settings_.menu_on_left_click);
    // The host finds the menu object through this path, on the same connection as the item.
    if (name == "Menu") return g_variant_new_object_path(menu_->object_path().c_str());
    // Reached by properties declared as strings. A property of another type needs its own line
    // above.
    return g_variant_new_string("");  // the icon names and theme path: the pixmap is the icon
  }

  void handle_call(const std::string& method, GDBusMethodInvocation* invocation) {
    // Answered before the program's handler runs, so the host does not wait for it. Scroll gets
    // this answer and nothing else.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    // The host draws the menu itself from the menu object; a context-menu request
    // is passed on as the right-button click it stands for.
    if (method == "Activate")
      icon_event(MouseButton::Left);
    else if (method == "SecondaryActivate")
      icon_event(MouseButton::Middle);
    else if (method == "ContextMenu")
      icon_event(MouseButton::Right);
  }

  static void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
                             GDBusMethodInvocation* invocation, gpointer self) {
    // GLib's C code cannot carry an exception thrown by the icon handler, so it is logged here.
    try {
      static_cast<SniTray*>(self)->handle_call(method, invocation);
    } catch (const std::exception& e) {
      g_warning("tray call %s failed: %s", method, e.what());
    }
  }

  static GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                   GError**, gpointer self) {
    return static_cast<SniTray*>(self)->property(name);
  }

  // One attempt to register with the watcher that holds the name as `owner`.
  struct Registration {
    // A share in the tray's alive_ slot, so the slot can still be read after the tray is gone.
    std::shared_ptr<SniTray*> tray;
    // Compared with registered_with_ to notice that the watcher has been replaced in the meantime.
    std::string owner;
    // Failed calls so far. It travels with the object through every retry, so the limit covers the
    // whole series.
    int attempt = 0;
  };

  // Ownership passes through GLib as a raw pointer, and on_registered takes it back when the call
  // ends, whether by answer, error or timeout. The call goes to the owner's unique name, so a
  // retry cannot land on a different watcher.
  void register_with(std::unique_ptr<Registration> registration) {
    Registration* pending = registration.release();  // the answer's callback owns it
    g_dbus_connection_call(connection_.get(), pending->owner.c_str(), WATCHER_PATH, WATCHER_NAME,
                           "RegisterStatusNotifierItem", g_variant_new("(s)", bus_name_.c_str()), nullptr,
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, CALL_TIMEOUT_MS, nullptr, &SniTray::on_registered, pending);
  }

  static void on_watcher_appeared(GDBusConnection*, const gchar*, const gchar* owner, gpointer data) {
    auto* self = static_cast<SniTray*>(data);
    // The same owner reported again would otherwise start a second series of attempts beside the
    // first.
    if (self->registered_with_ == owner) return;
    // Set before the call is made, because on_registered drops any answer whose owner differs from
    // this value.
    self->registered_with_ = owner;
    self->register_with(std::make_unique<Registration>(Registration{self->alive_, owner, 0}));
  }

  // Clearing the owner ends pending retries at their next check, and lets whichever watcher comes
  // next be registered with afresh.
  static void on_watcher_vanished(GDBusConnection*, const gchar*, gpointer data) {
    static_cast<SniTray*>(data)->registered_with_.clear();
  }

  static void on_registered(GObject* connection, GAsyncResult* result, gpointer data) {
    // Takes the request back from register_with, so each return below frees it.
    std::unique_ptr<Registration> registration(static_cast<Registration*>(data));
    GError* raw_error = nullptr;
    const GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, &raw_error));
    GErrorPtr error(raw_error);
    SniTray* self = *registration->tray;
    // Stops in three cases: the registration worked, the tray is gone, or the name has passed to
    // another owner, for which on_watcher_appeared starts its own series.
    if (!error || self == nullptr || self->registered_with_ != registration->owner) return;
    // A watcher may take its name a moment before it answers on its object: try again
    // for a few seconds while the same watcher holds the name.
    if (++registration->attempt >= REGISTER_ATTEMPTS) {
      g_debug("the tray item could not register with the watcher: %s", error->message);
      return;
    }
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, REGISTER_RETRY_MS,
        [](gpointer data) -> gboolean {
          std::unique_ptr<Registration> again(static_cast<Registration*>(data));
          SniTray* self = *again->tray;
          // The tray and the owner are checked again, since either can change during the pause. If
          // a check fails, `again` frees the request when the callback ends.
          if (self != nullptr && self->registered_with_ == again->owner) self->register_with(std::move(again));
          // The timer fires once; a further failure sets a new one through on_registered.
          return G_SOURCE_REMOVE;
        },
        registration.release(), nullptr);
  }

  App& app_;
  TraySettings settings_;
  GObjectPtr<GDBusConnection> connection_;
  std::string bus_name_;
  std::string item_id_;
  std::int32_t icon_width_ = 0, icon_height_ = 0;
  // Converted once in the constructor; empty means there is no icon.
  std::vector<std::uint8_t> icon_argb_;
  std::unique_ptr<DbusMenu> menu_;
  guint registration_ = 0;
  guint watch_ = 0;
  bool name_owned_ = false;
  std::string registered_with_;  // the watcher's unique name, while it holds the name
  // A shared slot that holds this tray's address until the destructor sets it to null. Callbacks
  // keep the slot and not the tray, so a pending one does not prolong the tray's life.
  std::shared_ptr<SniTray*> alive_ = std::make_shared<SniTray*>(this);
};

}  // namespace

// Blocks until the watcher answers or the timeout passes. No watcher, an error, a value of another
// type and a plain false all count as no host; the watcher is not started just to be asked.
bool sni_host_registered(GDBusConnection* connection) {
  GError* raw_error = nullptr;
  const GVariantPtr reply(g_dbus_connection_call_sync(
      connection, WATCHER_NAME, WATCHER_PATH, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", WATCHER_NAME, "IsStatusNotifierHostRegistered"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, CALL_TIMEOUT_MS, nullptr, &raw_error));
  GErrorPtr error(raw_error);
  if (!reply) return false;
  GVariant* raw_value = nullptr;
  // Get wraps its result in a variant, so the boolean has to be unwrapped before its type can be
  // tested.
  g_variant_get(reply.get(), "(v)", &raw_value);
  const GVariantPtr value(raw_value);
  return g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value.get());
}

// If start fails, the tray is destroyed on return and takes back whatever it had exported. On
// success only the pointer moves, so the address that start gave to GLib stays right.
Result<std::unique_ptr<Tray>> make_sni_tray(App& app, TraySettings settings, GDBusConnection* connection) {
  auto tray = std::make_unique<SniTray>(app, std::move(settings), connection);
  if (auto started = tray->start(); !started) return started.error();
  return std::unique_ptr<Tray>(std::move(tray));
}

}  // namespace platform::gtk

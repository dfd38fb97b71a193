/*
 * Shows the tray icon through GtkStatusIcon and turns its signals into the callbacks kept in the
 * tray's settings. Presses and releases both arrive in on_button, which may pop up the menu before
 * it tells the icon handler. A chosen menu item takes a longer way: on_activate copies the choice,
 * and an idle source delivers it from the main loop. That source can run after the tray is
 * destroyed, so it finds the tray through a shared cell that the destructor clears.
 */
#include "platform/gtk/tray_xembed.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/tray_image.hpp"

// GtkStatusIcon is deprecated because XEmbed trays are on their way out, yet it is the
// toolkit's only client for them, and this backend exists for exactly those trays.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace platform::gtk {
namespace {

class XembedTray final : public Tray {
 public:
  XembedTray(App& app, TraySettings settings) : app_(app), settings_(std::move(settings)) {
    if (settings_.icon) {
      auto pixbuf = pixbuf_from_rgba(*settings_.icon);
      icon_.reset(gtk_status_icon_new_from_pixbuf(pixbuf.get()));
    } else {
      icon_.reset(gtk_status_icon_new());
    }
    gtk_status_icon_set_tooltip_text(icon_.get(), settings_.tooltip.c_str());
    g_signal_connect(icon_.get(), "button-press-event", G_CALLBACK(&XembedTray::on_button), this);
    g_signal_connect(icon_.get(), "button-release-event", G_CALLBACK(&XembedTray::on_button), this);
    // The shared cell alive_ is already set here, because default member initializers run before
    // the constructor's body; build_menu copies it into the items.
    build_menu(settings_.menu);
    gtk_status_icon_set_visible(icon_.get(), TRUE);
  }

  // Clears the shared cell, so that a choice still queued finds no tray, and disconnects the
  // handlers that were connected with `this` as their data, so that the icon cannot call into a
  // destroyed object.
  ~XembedTray() override {
    *alive_ = nullptr;
    g_signal_handlers_disconnect_by_data(icon_.get(), this);
    gtk_status_icon_set_visible(icon_.get(), FALSE);
    if (menu_) gtk_widget_destroy(GTK_WIDGET(menu_.get()));
  }

  XembedTray(const XembedTray&) = delete;
  XembedTray& operator=(const XembedTray&) = delete;

  const std::string& id() const override { return settings_.id; }

  Result<void> set_tooltip(const std::string& tooltip) override {
    settings_.tooltip = tooltip;
    gtk_status_icon_set_tooltip_text(icon_.get(), tooltip.c_str());
    return success();
  }

  Result<void> set_menu(const Menu& menu) override {
    build_menu(menu);
    return success();
  }

 private:
  // What an item's "activate" needs after the tray may be gone.
  struct Choice {
    std::shared_ptr<XembedTray*> tray;
    std::string item_id;
  };

  void build_menu(const Menu& menu) {
    // Destroying makes GTK let go of the old menu; the reference menu_ holds ends with the reset
    // below.
    if (menu_) gtk_widget_destroy(GTK_WIDGET(menu_.get()));
    GtkWidget* widget = gtk_menu_new();
    menu_.reset(GTK_MENU(g_object_ref_sink(widget)));
    for (const MenuItem& item : menu.items) {
      GtkWidget* entry = nullptr;
      if (item.separator) {
        entry = gtk_separator_menu_item_new();
      } else {
        // "with_label": the text is shown as given, with no mnemonic underscores.
        entry = gtk_menu_item_new_with_label(item.text.c_str());
        // The connection owns its Choice: the destroy notify deletes it when the handler goes away
        // with the item.
        g_signal_connect_data(
            entry, "activate", G_CALLBACK(&XembedTray::on_activate), new Choice{alive_, item.id},
            [](gpointer data, GClosure*) { delete static_cast<Choice*>(data); }, GConnectFlags{});
      }
      gtk_menu_shell_append(GTK_MENU_SHELL(widget), entry);
    }
    gtk_widget_show_all(widget);
  }

  static void on_activate(GtkMenuItem*, gpointer data) {
    // The handler may replace this very menu; it runs once the menu has finished with
    // the item.
    auto* later = new Choice(*static_cast<Choice*>(data));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* choice = static_cast<Choice*>(data);
          XembedTray* self = *choice->tray;
          // GLib is C code, so a std::exception from the handler is logged here instead of
          // unwinding through its frames.
          try {
            if (self != nullptr && self->settings_.on_menu_event)
              self->settings_.on_menu_event(self->app_, choice->item_id);
          } catch (const std::exception& e) {
            g_warning("tray menu handler failed: %s", e.what());
          }
          return G_SOURCE_REMOVE;
        },
        later, [](gpointer data) { delete static_cast<Choice*>(data); });
  }

  // Serves both button signals and tells them apart by the event's type. GDK reports a double
  // click as press, release, press, 2BUTTON_PRESS, release, so the icon handler gets Down, Up,
  // Down, DoubleClick, Up. Other buttons and triple presses return FALSE, which leaves the event
  // to GTK.
  static gboolean on_button(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<XembedTray*>(data);
    MouseButton button;
    switch (event->button) {
      case GDK_BUTTON_PRIMARY:
        button = MouseButton::Left;
        break;
      case GDK_BUTTON_MIDDLE:
        button = MouseButton::Middle;
        break;
      case GDK_BUTTON_SECONDARY:
        button = MouseButton::Right;
        break;
      default:
        return FALSE;
    }
    TrayIconEvent tray_event{TrayIconEvent::Kind::Click, button, ButtonState::Down};
    if (event->type == GDK_2BUTTON_PRESS)
      tray_event.kind = TrayIconEvent::Kind::DoubleClick;
    else if (event->type == GDK_BUTTON_RELEASE)
      tray_event.state = ButtonState::Up;
    else if (event->type != GDK_BUTTON_PRESS)
      return FALSE;

    // Only a release opens the menu. A DoubleClick event keeps the state Down, so it does not open
    // it a second time.
    const bool opens_menu =
        tray_event.state == ButtonState::Up &&
        (button == MouseButton::Right || (button == MouseButton::Left && self->settings_.menu_on_left_click));
    if (opens_menu) gtk_menu_popup_at_pointer(self->menu_.get(), reinterpret_cast<GdkEvent*>(event));
    try {
      if (self->settings_.on_icon_event) self->settings_.on_icon_event(*self, tray_event);
    } catch (const std::exception& e) {
      g_warning("tray icon handler failed: %s", e.what());
    }
    return TRUE;
  }

  App& app_;
  TraySettings settings_;
  GObjectPtr<GtkStatusIcon> icon_;
  GObjectPtr<GtkMenu> menu_;
  std::shared_ptr<XembedTray*> alive_ = std::make_shared<XembedTray*>(this);
};

}  // namespace

bool xembed_tray_present() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return false;
  const int screen = gdk_x11_screen_get_screen_number(gdk_display_get_default_screen(display));
  // Each X screen has a tray selection of its own: screen 0 gives _NET_SYSTEM_TRAY_S0. A running
  // tray owns it, so no owner means no tray.
  const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  return XGetSelectionOwner(xdisplay, gdk_x11_get_xatom_by_name_for_display(display, selection.c_str())) != None;
}

Result<std::unique_ptr<Tray>> make_xembed_tray(App& app, TraySettings settings) {
  return std::unique_ptr<Tray>(std::make_unique<XembedTray>(app, std::move(settings)));
}

}  // namespace platform::gtk

G_GNUC_END_IGNORE_DEPRECATIONS

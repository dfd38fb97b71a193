#pragma once
// A top-level window holding one web view: the toolkit side of the window port.
#include <functional>
#include <string>
#include <string_view>

#include "manifest/app_manifest.hpp"
#include "platform/events.hpp"
#include "platform/gtk/compat.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/window.hpp"

namespace platform::gtk {

// The X server time in a startup id ("..._TIME<n>"), or the current time when it has none.
guint32 startup_time(std::string_view startup_id);

class GtkShellWindow final : public Window {
 public:
  using EventSink = std::function<void(GtkShellWindow&, const WindowEvent&)>;

  // `view` is a new web view (floating reference), which the window takes.
  GtkShellWindow(const manifest::WindowSettings& settings, WebKitWebView* view, EventSink sink);
  ~GtkShellWindow() override;
  GtkShellWindow(const GtkShellWindow&) = delete;
  GtkShellWindow& operator=(const GtkShellWindow&) = delete;

  const std::string& label() const override { return label_; }
  Result<void> show() override;
  Result<void> hide() override;
  Result<void> unminimize() override;
  Result<void> set_focus() override;
  Result<void> set_focus_with(const ActivationToken& token) override;
  bool is_visible() const override;
  Result<void> set_theme(std::optional<Theme> theme) override;
  Result<Theme> theme() const override;
  Result<void> set_background_color(Rgba color) override;
  Result<void> set_webview_background_color(Rgba color) override;
  Result<void> set_overlay_icon(const manifest::RgbaImage* image) override;
  Result<Geometry> geometry() const override;
  Result<void> set_geometry(const Geometry& geometry) override;
  bool is_maximized() const override { return maximized_; }
  Result<void> set_maximized(bool maximized) override;
  bool is_fullscreen() const override { return fullscreen_; }
  Result<void> set_fullscreen(bool fullscreen) override;
  bool is_decorated() const override;
  Result<void> set_decorated(bool decorated) override;
  Result<void> set_title(const std::string& title) override;
  Result<void> set_zoom(double factor) override;

  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* web_view() const { return view_; }
  // Destroys the toolkit window; the object stays until its owner drops it.
  void destroy();

  // Shows `notice` (a new widget, floating reference, which the window takes) in place of
  // the page, replacing an earlier notice; show_page puts the page back and drops it.
  void show_notice(GtkWidget* notice);
  void show_page();

  // For the window's own icon (the overlay is drawn onto it).
  void set_base_icon(const manifest::RgbaImage* icon);

 private:
  /** The maximized and fullscreen state as the server has it now, read with every place taken. */
  void sync_state_from_server() const;
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean on_state(GtkWidget*, GdkEventWindowState*, gpointer self);
  static gboolean on_focus(GtkWidget*, GdkEventFocus*, gpointer self);
  static gboolean on_key(GtkWidget*, GdkEventKey*, gpointer self);
  static gboolean on_scroll(GtkWidget*, GdkEventScroll*, gpointer self);
  void step_zoom(int direction);
  void update_icon();
  Result<void> apply_theme();

  std::string label_;
  GtkWindow* window_ = nullptr;  // owned by GTK's toplevel list until destroyed
  WebKitWebView* view_ = nullptr;
  GtkStack* content_ = nullptr;  // owned by the window
  GObjectPtr<GtkCssProvider> background_css_;
  EventSink sink_;
  bool zoom_hotkeys_ = false;
  // Set by the toolkit's state events, and read again from the server with each place.
  mutable bool maximized_ = false;
  mutable bool fullscreen_ = false;
  bool destroyed_ = false;
  std::optional<Theme> own_theme_;
  std::optional<manifest::RgbaImage> base_icon_;
  std::optional<manifest::RgbaImage> overlay_;
};

}  // namespace platform::gtk

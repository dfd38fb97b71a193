/*
 * Builds one top-level GTK window around a web view, turns toolkit signals into window events for
 * a sink, and carries out the window calls of the rest of the program. Signal handlers receive the
 * object as their data pointer, so they have to be disconnected before it goes away. Most
 * operations check destroyed_ first, because the toolkit pointers may not be used once the window
 * is gone. The maximized and fullscreen flags have two sources: state events, and on X11 a fresh
 * read from the server whenever geometry is taken. Zoom keys and the scroll wheel move through one
 * table of steps, while icons and theme are worked out again from stored settings at each change.
 */
#include "platform/gtk/gtk_window.hpp"

#include <X11/Xatom.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/system_theme.hpp"

namespace platform::gtk {
namespace {

// The zoom steps of the common web views, so Ctrl with plus and minus feels familiar.
constexpr std::array<double, 17> ZOOM_STEPS = {0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                               1.25, 1.5,  1.75, 2.0, 2.5,  3.0,  4.0, 5.0};

// GDK wants channels from 0 to 1, so 255 becomes 1.0 and 51 becomes 0.2. Dividing by 255.0 keeps
// the fraction that integer division would drop.
GdkRGBA to_gdk(Rgba color) {
  return GdkRGBA{color.red / 255.0, color.green / 255.0, color.blue / 255.0, color.alpha / 255.0};
}

// Answers null for an empty image or one whose buffer is not exactly four bytes per pixel: 32 by
// 32 needs 4096 bytes. The check comes first because GdkPixbuf would read rows according to the
// stated size, whatever the buffer holds.
GObjectPtr<GdkPixbuf> pixbuf_from(const manifest::RgbaImage& image) {
  if (image.width == 0 || image.height == 0 || image.rgba.size() != std::size_t{image.width} * image.height * 4) {
    return nullptr;
  }
  // g_bytes_new copies the pixels and the pixbuf takes its own reference to the bytes, so the
  // result outlives both `image` and this local pointer.
  const GBytesPtr bytes(g_bytes_new(image.rgba.data(), image.rgba.size()));
  return GObjectPtr<GdkPixbuf>(gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                         static_cast<int>(image.width), static_cast<int>(image.height),
                                                         static_cast<int>(image.width * 4)));
}

// The defaults describe a normal window, which is what server_state answers when the property is
// absent.
struct ManagerState {
  bool maximized = false;
  bool fullscreen = false;
};

// Whether the window is maximized or fullscreen as the X server holds it now.
// gtk_window_get_position asks the server for the place the window has now, so
// a configure event handled late (a busy program, a move and a maximize close
// together) would read the maximized place while the state event that goes with
// it still waits in the queue: the state read with the place must be as recent.
// Answers nothing off X11 (there the toolkit's state and place come together)
// or when the property cannot be read.
std::optional<ManagerState> server_state(GtkWindow* window) {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  // A window that is not realized yet has no GdkWindow, and so nothing to ask the server about.
  if (gdk_window == nullptr || !GDK_IS_X11_WINDOW(gdk_window)) return std::nullopt;
  GdkDisplay* display = gdk_window_get_display(gdk_window);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  // An X error outside a trap ends the program under GDK's default handler, and the window may
  // vanish on the server during the request. Each push needs its pop, so nothing may return
  // between the two.
  gdk_x11_display_error_trap_push(display);
  const int status = XGetWindowProperty(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(gdk_window),
                                        gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_STATE"), 0, 64, False,
                                        XA_ATOM, &type, &format, &count, &remaining, &data);
  const bool failed = gdk_x11_display_error_trap_pop(display) != 0 || status != Success;
  // Xlib allocated the data, so XFree must release it; holding it here covers every return below.
  const std::unique_ptr<unsigned char, int (*)(void*)> owned(data, XFree);
  if (failed) return std::nullopt;
  ManagerState state;
  if (type == None) return state;  // no state set: a normal window
  if (type != XA_ATOM || format != 32 || data == nullptr) return std::nullopt;
  const Atom vertical = gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_STATE_MAXIMIZED_VERT");
  const Atom horizontal = gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_STATE_MAXIMIZED_HORZ");
  const Atom fullscreen = gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_STATE_FULLSCREEN");
  // Format 32 properties come as longs, whatever the width of an atom.
  const auto* atoms = reinterpret_cast<const unsigned long*>(data);
  bool vert = false;
  bool horz = false;
  // The atoms come in no fixed order, so the whole list is read. Vertical alone leaves `maximized`
  // false; vertical and horizontal together make it true.
  for (unsigned long i = 0; i < count; ++i) {
    vert = vert || atoms[i] == vertical;
    horz = horz || atoms[i] == horizontal;
    state.fullscreen = state.fullscreen || atoms[i] == fullscreen;
  }
  // As the toolkit counts it: maximized both ways.
  state.maximized = vert && horz;
  return state;
}

}  // namespace

// "app_TIME12345" gives 12345. A missing mark, an empty tail or any character that is not a digit
// gives GDK_CURRENT_TIME. The last "_TIME" counts, since the text before it may contain the same
// letters.
guint32 startup_time(std::string_view startup_id) {
  const auto mark = startup_id.rfind("_TIME");
  if (mark == std::string_view::npos) return GDK_CURRENT_TIME;
  const std::string_view digits = startup_id.substr(mark + 5);
  guint64 value = 0;
  // Ten digits are enough for the largest 32-bit time, 4294967295, and cannot overflow the 64-bit
  // sum. 4294967296 also has ten digits, so the range check at the end is still needed.
  if (digits.empty() || digits.size() > 10) return GDK_CURRENT_TIME;
  for (char c : digits) {
    if (c < '0' || c > '9') return GDK_CURRENT_TIME;
    value = value * 10 + static_cast<guint64>(c - '0');
  }
  return value > G_MAXUINT32 ? GDK_CURRENT_TIME : static_cast<guint32>(value);
}

// Leaves the window hidden until show() is called. The signals are connected last, so none of the
// setup calls above them reaches the sink.
GtkShellWindow::GtkShellWindow(const manifest::WindowSettings& settings, WebKitWebView* view, EventSink sink)
    : label_(settings.label), view_(view), sink_(std::move(sink)), zoom_hotkeys_(settings.zoom_hotkeys_enabled) {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, settings.title.c_str());
  gtk_window_set_default_size(window_, settings.width, settings.height);
  // The minimum size applies only when both sides are given; one side alone is ignored.
  if (settings.min_width && settings.min_height) {
    GdkGeometry hints{};
    hints.min_width = *settings.min_width;
    hints.min_height = *settings.min_height;
    gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  if (settings.center) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(window_, settings.resizable);
  gtk_window_set_decorated(window_, settings.decorations);
  gtk_window_set_role(window_, settings.label.c_str());

  // The provider stays attached for the window's life, and set_background_color only reloads its
  // text. It must exist before the first colour is set.
  background_css_.reset(gtk_css_provider_new());
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window_)),
                                 GTK_STYLE_PROVIDER(background_css_.get()), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  const auto& bg = settings.background_color;
  (void)set_background_color(Rgba{bg.red, bg.green, bg.blue, bg.alpha});
  (void)set_webview_background_color(Rgba{bg.red, bg.green, bg.blue, bg.alpha});

  // The page, or a native notice in its place while the page cannot run.
  content_ = GTK_STACK(gtk_stack_new());
  // Adding the view sinks its floating reference, so the stack owns it and view_ is only a
  // borrowed pointer.
  gtk_stack_add_named(content_, GTK_WIDGET(view_), "page");
  gtk_widget_show(GTK_WIDGET(view_));
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(content_));
  gtk_widget_show(GTK_WIDGET(content_));

  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_state), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus), this);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(on_key), this);
  g_signal_connect(view_, "scroll-event", G_CALLBACK(on_scroll), this);
  // While the window has no theme of its own it follows the desktop's changes.
  SystemTheme::instance().on_change([this] {
    if (!own_theme_ && !destroyed_) (void)apply_theme();
  });
}

// The theme callback captures this object, so it is cleared before anything is torn down.
GtkShellWindow::~GtkShellWindow() {
  SystemTheme::instance().on_change(nullptr);
  destroy();
}

// Safe to repeat, and does nothing after GTK has destroyed the window itself, when window_ and
// view_ may already be freed. Handlers are disconnected before the widget is destroyed, so
// on_destroy does not run and the sink gets no WindowDestroyed on this path.
void GtkShellWindow::destroy() {
  if (destroyed_) return;
  destroyed_ = true;
  g_signal_handlers_disconnect_by_data(window_, this);
  g_signal_handlers_disconnect_by_data(view_, this);
  gtk_widget_destroy(GTK_WIDGET(window_));
}

// When the server gives no answer, the flags keep what on_state last stored.
void GtkShellWindow::sync_state_from_server() const {
  if (auto state = server_state(window_)) {
    maximized_ = state->maximized;
    fullscreen_ = state->fullscreen;
  }
}

// The request lives on this stack frame, so the sink has to decide before it returns and must not
// keep the pointer. TRUE keeps the window open; FALSE lets GTK destroy it, which then leads to
// on_destroy.
gboolean GtkShellWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  CloseRequest request;
  self->sink_(*self, WindowEvent{&request});
  return request.prevented() ? TRUE : FALSE;
}

void GtkShellWindow::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  // Set before the sink is told, so a window call made from inside the sink fails cleanly instead
  // of touching a dying widget.
  self->destroyed_ = true;
  self->sink_(*self, WindowEvent{WindowDestroyed{}});
}

// A configure event covers moves and resizes alike, so both events are sent without comparing with
// the earlier place. They carry no numbers. FALSE lets GTK go on with its own handling, which the
// layout depends on.
gboolean GtkShellWindow::on_configure(GtkWidget*, GdkEventConfigure*, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  self->sink_(*self, WindowEvent{WindowMoved{}});
  self->sink_(*self, WindowEvent{WindowResized{}});
  return FALSE;
}

gboolean GtkShellWindow::on_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  self->maximized_ = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  self->fullscreen_ = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  return FALSE;
}

// Serves both focus signals; the event itself tells which one it was.
gboolean GtkShellWindow::on_focus(GtkWidget*, GdkEventFocus* event, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  self->sink_(*self, WindowEvent{WindowFocused{event->in != 0}});
  return FALSE;
}

gboolean GtkShellWindow::on_key(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  if (!self->zoom_hotkeys_) return FALSE;
  // The default mask leaves out Caps Lock and Num Lock, so these do not disable the shortcuts.
  // Shift is removed next because many layouts need it to type plus; Ctrl with Alt still does not
  // match.
  const auto mods = event->state & gtk_accelerator_get_default_mod_mask();
  if ((mods & ~GDK_SHIFT_MASK) != GDK_CONTROL_MASK) return FALSE;
  switch (event->keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
      // TRUE keeps the key from reaching the page.
      self->step_zoom(+1);
      return TRUE;
    case GDK_KEY_minus:
    case GDK_KEY_underscore:
    case GDK_KEY_KP_Subtract:
      self->step_zoom(-1);
      return TRUE;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
      webkit_web_view_set_zoom_level(self->view_, 1.0);
      return TRUE;
    default:
      return FALSE;
  }
}

gboolean GtkShellWindow::on_scroll(GtkWidget*, GdkEventScroll* event, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  if (!self->zoom_hotkeys_ || (event->state & GDK_CONTROL_MASK) == 0) return FALSE;
  // Negative means up, which zooms in. Only the sign counts, so one event moves one step however
  // large its delta. A smooth event with no vertical movement changes nothing, but is still kept
  // from scrolling the page.
  double dy = 0;
  if (event->direction == GDK_SCROLL_UP) dy = -1;
  else if (event->direction == GDK_SCROLL_DOWN) dy = 1;
  else if (event->direction == GDK_SCROLL_SMOOTH) gdk_event_get_scroll_deltas(reinterpret_cast<GdkEvent*>(event), nullptr, &dy);
  if (dy < 0) self->step_zoom(+1);
  else if (dy > 0) self->step_zoom(-1);
  return TRUE;
}

void GtkShellWindow::step_zoom(int direction) {
  const double current = webkit_web_view_get_zoom_level(view_);
  double next = current;
  if (direction > 0) {
    // The small margin treats a level a rounding error below an entry as that entry. Without it,
    // 1.0999999 would step up to 1.1 and seem not to move.
    auto it = std::upper_bound(ZOOM_STEPS.begin(), ZOOM_STEPS.end(), current + 1e-6);
    if (it != ZOOM_STEPS.end()) next = *it;
  } else {
    auto it = std::lower_bound(ZOOM_STEPS.begin(), ZOOM_STEPS.end(), current - 1e-6);
    if (it != ZOOM_STEPS.begin()) next = *std::prev(it);
  }
  webkit_web_view_set_zoom_level(view_, next);
}

Result<void> GtkShellWindow::show() {
  if (destroyed_) return failure("the window is gone");
  gtk_widget_show(GTK_WIDGET(window_));
  return success();
}

Result<void> GtkShellWindow::hide() {
  if (destroyed_) return failure("the window is gone");
  gtk_widget_hide(GTK_WIDGET(window_));
  return success();
}

Result<void> GtkShellWindow::unminimize() {
  if (destroyed_) return failure("the window is gone");
  gtk_window_deiconify(window_);
  return success();
}

Result<void> GtkShellWindow::set_focus() {
  if (destroyed_) return failure("the window is gone");
  gtk_window_present(window_);
  return success();
}

Result<void> GtkShellWindow::set_focus_with(const ActivationToken& token) {
  if (destroyed_) return failure("the window is gone");
  // The token of the desktop this window is on: X11 knows startup ids, Wayland tokens.
  const bool x11 = GDK_IS_X11_DISPLAY(gtk_widget_get_display(GTK_WIDGET(window_)));
  // Prefers the id made for this display system and falls back to the other kind when that one is
  // empty.
  const std::string& id = x11 ? (token.desktop_startup_id.empty() ? token.xdg_activation_token : token.desktop_startup_id)
                              : (token.xdg_activation_token.empty() ? token.desktop_startup_id : token.xdg_activation_token);
  if (id.empty()) return set_focus();
  // The toolkit takes the id as the window's startup id (ending the desktop's startup
  // notification, or handing the token to the compositor) and its time as the time of
  // the member's request; presenting with that time is what a window manager that
  // prevents focus stealing accepts.
  gtk_window_set_startup_id(window_, id.c_str());
  // An id without a usable time yields GDK_CURRENT_TIME here.
  gtk_window_present_with_time(window_, startup_time(id));
  return success();
}

void GtkShellWindow::show_notice(GtkWidget* notice) {
  if (destroyed_) {
    // The caller handed over a floating reference, so the notice is claimed and released;
    // otherwise it would leak.
    g_object_ref_sink(notice);
    g_object_unref(notice);
    return;
  }
  // The old notice goes first, because the name must point to a single child of the stack.
  if (GtkWidget* old = gtk_stack_get_child_by_name(content_, "notice")) gtk_widget_destroy(old);
  gtk_stack_add_named(content_, notice, "notice");
  // A stack switches only to a child that is itself visible, so this comes before the switch.
  gtk_widget_show_all(notice);
  gtk_stack_set_visible_child(content_, notice);
}

// Switches to the page before dropping the notice, then returns keyboard focus to the view so that
// typing reaches the page again. Without a notice it only shows and focuses the page.
void GtkShellWindow::show_page() {
  if (destroyed_) return;
  gtk_stack_set_visible_child(content_, GTK_WIDGET(view_));
  if (GtkWidget* old = gtk_stack_get_child_by_name(content_, "notice")) gtk_widget_destroy(old);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

// Tells whether the window is shown, not whether it can be seen: a minimized window still counts
// as visible.
bool GtkShellWindow::is_visible() const { return !destroyed_ && gtk_widget_get_visible(GTK_WIDGET(window_)); }

// An empty value gives up the window's own choice, and the desktop's preference applies again,
// including its later changes.
Result<void> GtkShellWindow::set_theme(std::optional<Theme> theme) {
  own_theme_ = theme;
  return apply_theme();
}

Result<void> GtkShellWindow::apply_theme() {
  // GTK 3 keeps one theme preference per process; the program has one window.
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return failure("no toolkit settings");
  const auto effective = own_theme_ ? own_theme_ : SystemTheme::instance().preference();
  // With neither an own theme nor a desktop preference the optional is empty, compares unequal to
  // Dark, and the light variant is used.
  const gboolean dark = effective == Theme::Dark;
  // Setting the preference makes GTK parse its whole theme again, even to the value it
  // already has; at start that doubled the main thread's theme work.
  gboolean current = FALSE;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &current, nullptr);
  if (current != dark) g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
  return success();
}

// Unlike apply_theme, which then settles on light, this fails when nobody has stated a preference.
Result<Theme> GtkShellWindow::theme() const {
  if (own_theme_) return *own_theme_;
  if (auto system = SystemTheme::instance().preference()) return *system;
  return failure("the desktop states no light or dark preference");
}

// Colours the window behind the web view; the view paints its own background, set separately
// below. Loading new text replaces the provider's earlier rule, so rules do not pile up.
Result<void> GtkShellWindow::set_background_color(Rgba color) {
  if (destroyed_) return failure("the window is gone");
  char css[96];
  std::snprintf(css, sizeof css, "window { background-color: rgba(%u,%u,%u,%.3f); }", color.red, color.green,
                color.blue, color.alpha / 255.0);
  GError* error = nullptr;
  if (!gtk_css_provider_load_from_data(background_css_.get(), css, -1, &error)) {
    GErrorPtr owned(error);
    return failure(owned ? owned->message : "cannot set the background colour");
  }
  return success();
}

Result<void> GtkShellWindow::set_webview_background_color(Rgba color) {
  if (destroyed_) return failure("the window is gone");
  const GdkRGBA rgba = to_gdk(color);
  webkit_web_view_set_background_color(view_, &rgba);
  return success();
}

// Keeps a copy, so the caller's image may go afterwards. Null removes the icon, and with it the
// overlay's visible effect.
void GtkShellWindow::set_base_icon(const manifest::RgbaImage* icon) {
  base_icon_.reset();
  if (icon != nullptr) base_icon_ = *icon;
  update_icon();
}

// The overlay is stored even while there is no base icon, and appears once set_base_icon supplies
// one.
Result<void> GtkShellWindow::set_overlay_icon(const manifest::RgbaImage* image) {
  if (destroyed_) return failure("the window is gone");
  overlay_.reset();
  if (image != nullptr) overlay_ = *image;
  update_icon();
  return success();
}

void GtkShellWindow::update_icon() {
  if (destroyed_) return;
  GObjectPtr<GdkPixbuf> base = base_icon_ ? pixbuf_from(*base_icon_) : nullptr;
  // Covers both no icon and an unusable one; a badge is not shown alone.
  if (!base) {
    gtk_window_set_icon(window_, nullptr);
    return;
  }
  if (overlay_) {
    // Draw the badge into the lower right quarter of a copy of the icon.
    GObjectPtr<GdkPixbuf> composed(gdk_pixbuf_copy(base.get()));
    GObjectPtr<GdkPixbuf> badge = pixbuf_from(*overlay_);
    // If the copy or the badge cannot be made, control falls through to the plain icon.
    if (composed && badge) {
      const int w = gdk_pixbuf_get_width(composed.get());
      const int h = gdk_pixbuf_get_height(composed.get());
      // Half of each side, at least one pixel so the scale is not zero. A 32 by 32 icon with a 64
      // by 64 badge gives a 16 by 16 area and a scale of 0.25.
      const int bw = std::max(1, w / 2), bh = std::max(1, h / 2);
      const double sx = static_cast<double>(bw) / gdk_pixbuf_get_width(badge.get());
      const double sy = static_cast<double>(bh) / gdk_pixbuf_get_height(badge.get());
      // The corner is passed twice: first as the area to paint, then as the offset of the scaled
      // badge. Both must match, or the area would show the wrong part of the badge. In the example
      // both are 16, 16.
      gdk_pixbuf_composite(badge.get(), composed.get(), w - bw, h - bh, bw, bh, w - bw, h - bh, sx, sy,
                           GDK_INTERP_BILINEAR, 255);
      gtk_window_set_icon(window_, composed.get());
      return;
    }
  }
  gtk_window_set_icon(window_, base.get());
}

// Although const, this refreshes the maximized and fullscreen flags, so is_maximized() read right
// afterwards belongs to the place returned.
Result<Geometry> GtkShellWindow::geometry() const {
  if (destroyed_) return failure("the window is gone");
  Geometry g;
  gtk_window_get_position(window_, &g.x, &g.y);
  gtk_window_get_size(window_, &g.width, &g.height);
  // The place is the server's current one: the state that goes with it is read
  // after it, so "not maximized" then means the place was taken before any maximize.
  sync_state_from_server();
  return g;
}

Result<void> GtkShellWindow::set_geometry(const Geometry& g) {
  if (destroyed_) return failure("the window is gone");
  // GTK accepts only positive sizes.
  if (g.width <= 0 || g.height <= 0) return failure("invalid window size");
  gtk_window_move(window_, g.x, g.y);
  gtk_window_resize(window_, g.width, g.height);
  return success();
}

// This is a request to the window manager. The stored flag is left alone and changes when on_state
// or geometry() learns the outcome; set_fullscreen works the same way.
Result<void> GtkShellWindow::set_maximized(bool maximized) {
  if (destroyed_) return failure("the window is gone");
  if (maximized) gtk_window_maximize(window_);
  else gtk_window_unmaximize(window_);
  return success();
}

Result<void> GtkShellWindow::set_fullscreen(bool fullscreen) {
  if (destroyed_) return failure("the window is gone");
  if (fullscreen) gtk_window_fullscreen(window_);
  else gtk_window_unfullscreen(window_);
  return success();
}

bool GtkShellWindow::is_decorated() const { return !destroyed_ && gtk_window_get_decorated(window_); }

Result<void> GtkShellWindow::set_decorated(bool decorated) {
  if (destroyed_) return failure("the window is gone");
  gtk_window_set_decorated(window_, decorated);
  return success();
}

Result<void> GtkShellWindow::set_title(const std::string& title) {
  if (destroyed_) return failure("the window is gone");
  gtk_window_set_title(window_, title.c_str());
  return success();
}

Result<void> GtkShellWindow::set_zoom(double factor) {
  if (destroyed_) return failure("the window is gone");
  // NaN passes a plain comparison with zero, so finiteness is tested too. The factor need not be
  // in the step table.
  if (!std::isfinite(factor) || factor <= 0) return failure("invalid zoom factor");
  webkit_web_view_set_zoom_level(view_, factor);
  return success();
}

}  // namespace platform::gtk

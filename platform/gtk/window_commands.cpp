#include "platform/gtk/window_commands.hpp"

#include <functional>

#include "platform/gtk/gtk_window.hpp"
#include "platform/services/service_args.hpp"

namespace platform::gtk {
namespace {

using nlohmann::json;

json point(int x, int y) { return {{"x", x}, {"y", y}}; }
json size(int width, int height) { return {{"width", width}, {"height", height}}; }

json monitor_json(GdkMonitor* monitor) {
  if (monitor == nullptr) return nullptr;
  const int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle area, work;
  gdk_monitor_get_geometry(monitor, &area);
  gdk_monitor_get_workarea(monitor, &work);
  const char* model = gdk_monitor_get_model(monitor);
  return {{"name", model != nullptr ? json(model) : json(nullptr)},
          {"position", point(area.x * scale, area.y * scale)},
          {"size", size(area.width * scale, area.height * scale)},
          {"workArea", {{"position", point(work.x * scale, work.y * scale)},
                        {"size", size(work.width * scale, work.height * scale)}}},
          {"scaleFactor", scale}};
}

GdkDisplay* display() { return gdk_display_get_default(); }

GdkWindowState state_of(GtkShellWindow& w) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.gtk_window()));
  return gdk != nullptr ? gdk_window_get_state(gdk) : static_cast<GdkWindowState>(0);
}

int scale_of(GtkShellWindow& w) { return gtk_widget_get_scale_factor(GTK_WIDGET(w.gtk_window())); }

// The window's frame (title bar included) in root coordinates, logical pixels.
GdkRectangle frame_of(GtkShellWindow& w) {
  GdkRectangle frame{};
  if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.gtk_window()))) {
    gdk_window_get_frame_extents(gdk, &frame);
  } else {
    gtk_window_get_position(w.gtk_window(), &frame.x, &frame.y);
    gtk_window_get_size(w.gtk_window(), &frame.width, &frame.height);
  }
  return frame;
}

using Query = std::function<Result<json>(App&, GtkShellWindow&, const InvokeRequest&)>;

// The window named by the call's `label`, or the calling window without one.
Result<GtkShellWindow*> target(App& app, const InvokeRequest& call, std::string_view command) {
  auto label = ServiceArgs(call, command).optional_string("label");
  if (!label) return label.error();
  auto* window = dynamic_cast<GtkShellWindow*>(app.get_window(label->value_or(call.window_label)));
  if (window == nullptr) return failure("window not found");
  return window;
}

void add(ServiceHost& host, const char* command, Query query) {
  host.register_command(std::string("plugin:window|") + command,
                        [command, query = std::move(query)](App& app, const InvokeRequest& call, const Responder& r) {
                          auto window = target(app, call, command);
                          if (!window) {
                            r->reject(window.error().message);
                            return true;
                          }
                          auto answer = query(app, **window, call);
                          if (answer) r->resolve(std::move(*answer));
                          else r->reject(answer.error().message);
                          return true;
                        });
}

Result<json> done(Result<void> outcome) {
  if (!outcome) return outcome.error();
  return json(nullptr);
}

}  // namespace

void register_window_commands(ServiceHost& host) {
  add(host, "title", [](App&, GtkShellWindow& w, const InvokeRequest&) -> Result<json> {
    const char* title = gtk_window_get_title(w.gtk_window());
    return json(title != nullptr ? title : "");
  });
  add(host, "is_focused", [](App&, GtkShellWindow& w, const InvokeRequest&) -> Result<json> {
    return json(static_cast<bool>(gtk_window_is_active(w.gtk_window())));
  });
  add(host, "is_visible", [](App&, GtkShellWindow& w, const InvokeRequest&) -> Result<json> {
    return json(w.is_visible());
  });
  add(host, "is_minimized", [](App&, GtkShellWindow& w, const InvokeRequest&) -> Result<json> {
    return json((state_of(w) & GDK_WINDOW_STATE_ICONIFIED) != 0);
  });
  add(host, "is_maximized", [](App&, GtkShellWindow& w, const InvokeRequest&) -> Result<json> {
    return json(w.is_maximized());
  });
  add(host, "is_fullscreen", [](App&, GtkShellWindow& w, const InvokeRequest&) -> Result<json> {
    return json(w.is_fullscreen());
  });
  add(host, "is_decorated", [](App&, GtkShellWindow& w, const InvokeRequest&) -> Result<json> {
    return json(w.is_decorated());
  });
  add(host, "is_always_on_top", [](App&, GtkShellWindow& w, const InvokeRequest&) -> Result<json> {
    return json((state_of(w) & GDK_WINDOW_STATE_ABOVE) != 0);
  });
  // A window that cannot be resized cannot be maximized either.
  for (const char* command : {"is_resizable", "is_maximizable"}) {
    add(host, command, [](App&, GtkShellWindow& w, const InvokeRequest&) -> Result<json> {
      return json(static_cast<bool>(gtk_window_get_resizable(w.gtk_window())));
    });
  }
  add(host, "is_minimizable", [](App&, GtkShellWindow&, const InvokeRequest&) -> Result<json> { return json(true); });
  add(host, "is_closable", [](App&, GtkShellWindow& w, const InvokeRequest&) -> Result<json> {
    return json(static_cast<bool>(gtk_window_get_deletable(w.gtk_window())));
  });
  add(host, "is_enabled", [](App&, GtkShellWindow& w, const InvokeRequest&) -> Result<json> {
    return json(static_cast<bool>(gtk_widget_get_sensitive(GTK_WIDGET(w.gtk_window()))));
  });
  add(host, "theme", [](App&, GtkShellWindow& w, const InvokeRequest&) -> Result<json> {
    auto theme = w.theme();
    // Without a preference of the window or the desktop, GTK draws its light theme.
    return json(theme && *theme == Theme::Dark ? "dark" : "light");
  });
  add(host, "scale_factor", [](App&, GtkShellWindow& w, const InvokeRequest&) -> Result<json> {
    return json(scale_of(w));
  });
  add(host, "inner_size", [](App&, GtkShellWindow& w, const InvokeRequest&) -> Result<json> {
    int width = 0, height = 0;
    gtk_window_get_size(w.gtk_window(), &width, &height);
    return size(width * scale_of(w), height * scale_of(w));
  });
  add(host, "outer_size", [](App&, GtkShellWindow& w, const InvokeRequest&) -> Result<json> {
    const GdkRectangle frame = frame_of(w);
    return size(frame.width * scale_of(w), frame.height * scale_of(w));
  });
  add(host, "inner_position", [](App&, GtkShellWindow& w, const InvokeRequest&) -> Result<json> {
    int x = 0, y = 0;
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.gtk_window()))) gdk_window_get_origin(gdk, &x, &y);
    else gtk_window_get_position(w.gtk_window(), &x, &y);
    return point(x * scale_of(w), y * scale_of(w));
  });
  add(host, "outer_position", [](App&, GtkShellWindow& w, const InvokeRequest&) -> Result<json> {
    const GdkRectangle frame = frame_of(w);
    return point(frame.x * scale_of(w), frame.y * scale_of(w));
  });
  add(host, "current_monitor", [](App&, GtkShellWindow& w, const InvokeRequest&) -> Result<json> {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.gtk_window()));
    return monitor_json(gdk != nullptr ? gdk_display_get_monitor_at_window(display(), gdk) : nullptr);
  });
  add(host, "primary_monitor", [](App&, GtkShellWindow&, const InvokeRequest&) -> Result<json> {
    return monitor_json(gdk_display_get_primary_monitor(display()));
  });
  add(host, "available_monitors", [](App&, GtkShellWindow&, const InvokeRequest&) -> Result<json> {
    json monitors = json::array();
    for (int i = 0, n = gdk_display_get_n_monitors(display()); i < n; ++i) {
      monitors.push_back(monitor_json(gdk_display_get_monitor(display(), i)));
    }
    return monitors;
  });
  add(host, "monitor_from_point", [](App&, GtkShellWindow& w, const InvokeRequest& call) -> Result<json> {
    const ServiceArgs args(call, "monitor_from_point");
    auto x = args.number("x");
    auto y = args.number("y");
    if (!x) return x.error();
    if (!y) return y.error();
    const int scale = scale_of(w);
    const int lx = static_cast<int>(*x / scale), ly = static_cast<int>(*y / scale);
    for (int i = 0, n = gdk_display_get_n_monitors(display()); i < n; ++i) {
      GdkMonitor* monitor = gdk_display_get_monitor(display(), i);
      GdkRectangle area;
      gdk_monitor_get_geometry(monitor, &area);
      if (lx >= area.x && lx < area.x + area.width && ly >= area.y && ly < area.y + area.height) {
        return monitor_json(monitor);
      }
    }
    return json(nullptr);
  });
  add(host, "cursor_position", [](App&, GtkShellWindow& w, const InvokeRequest&) -> Result<json> {
    GdkSeat* seat = gdk_display_get_default_seat(display());
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer == nullptr) return failure("no pointer on this display");
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    return point(x * scale_of(w), y * scale_of(w));
  });
  add(host, "get_all_windows", [](App& app, GtkShellWindow&, const InvokeRequest&) -> Result<json> {
    json labels = json::array();
    for (const auto& settings : app.manifest().config.windows) {
      if (app.get_window(settings.label) != nullptr) labels.push_back(settings.label);
    }
    return labels;
  });
  add(host, "set_focus", [](App&, GtkShellWindow& w, const InvokeRequest&) -> Result<json> {
    return done(w.set_focus());
  });
  add(host, "set_title", [](App&, GtkShellWindow& w, const InvokeRequest& call) -> Result<json> {
    auto title = ServiceArgs(call, "set_title").string("value");
    if (!title) return title.error();
    return done(w.set_title(*title));
  });
  add(host, "internal_toggle_maximize", [](App&, GtkShellWindow& w, const InvokeRequest&) -> Result<json> {
    if (!gtk_window_get_resizable(w.gtk_window())) return json(nullptr);
    return done(w.set_maximized(!w.is_maximized()));
  });
}

}  // namespace platform::gtk

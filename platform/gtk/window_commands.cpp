/*
 * Answers the page's window commands from GTK and GDK state. WindowService::commands builds the
 * table through add, which wraps each query so that it runs on the main thread with its target
 * window already looked up. GTK and GDK report logical pixels, so the queries multiply by the
 * scale factor before they answer and monitor_from_point divides its input by it. Facts that only
 * the window system knows, such as minimized or kept above, come from the GdkWindow, which does
 * not exist until the window is realized; the helpers have an answer for that case too.
 */
#include "platform/gtk/window_commands.hpp"

#include <functional>

#include "platform/gtk/gtk_window.hpp"

namespace platform::gtk {
namespace {

using nlohmann::json;

// The JSON library reads a braced list of pairs that each begin with a string as an object, so
// point(3, 4) gives {"x":3,"y":4}.
json point(int x, int y) { return {{"x", x}, {"y", y}}; }
json size(int width, int height) { return {{"width", width}, {"height", height}}; }

// Describes a monitor in physical pixels by its own scale factor: a logical 1920 by 1080 area at
// scale 2 is answered as 3840 by 2160. The work area is the part that panels and docks leave free.
// No monitor gives JSON null, so callers may pass on a null pointer from GDK.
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

// An unrealized window has no GdkWindow and counts as having no state flags, so is_minimized and
// is_always_on_top answer false for it.
GdkWindowState state_of(GtkShellWindow& w) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.gtk_window()));
  return gdk != nullptr ? gdk_window_get_state(gdk) : static_cast<GdkWindowState>(0);
}

// GTK scale factors are whole numbers, so the multiplications in the queries stay exact.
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

using Query = std::function<Result<json>(App&, GtkShellWindow&, const Call&)>;

// Every command names its window with an optional `label`; without it, the calling window.
const Field LABEL{"label", ValueType::string(), Presence::Optional};

// Registers one command under its full name: "title" becomes "plugin:window|title". The label
// field goes in front of the command's own fields. At call time the label, or else the calling
// window's, picks the window; a missing window and one that is not a GtkShellWindow both end as a
// null cast and the same failure, so a query can rely on its reference.
void add(std::vector<Command>& out, const char* command, Query query, std::vector<Field> more = {}) {
  more.insert(more.begin(), LABEL);
  out.push_back(Command{std::string("plugin:window|") + command, Arguments::json(std::move(more)), Thread::main(),
                        answer_with([query = std::move(query)](const Call& call) -> Result<json> {
                          auto* window = dynamic_cast<GtkShellWindow*>(
                              call.app.get_window(call.args.optional<std::string>("label").value_or(call.window_label)));
                          if (window == nullptr) return failure("window not found");
                          return query(call.app, *window, call);
                        })});
}

class WindowService final : public Service {
 public:
  std::string_view name() const override { return "window"; }
  std::vector<Command> commands() override;
};

}  // namespace

std::vector<Command> WindowService::commands() {
  std::vector<Command> out;
  add(out, "title", [](App&, GtkShellWindow& w, const Call&) -> Result<json> {
    // GTK returns null for a window whose title was never set, and a JSON string cannot be built
    // from a null pointer.
    const char* title = gtk_window_get_title(w.gtk_window());
    return json(title != nullptr ? title : "");
  });
  add(out, "is_focused", [](App&, GtkShellWindow& w, const Call&) -> Result<json> {
    // GTK's gboolean is an int; without the cast the page would get 1 or 0 instead of true or
    // false.
    return json(static_cast<bool>(gtk_window_is_active(w.gtk_window())));
  });
  add(out, "is_visible", [](App&, GtkShellWindow& w, const Call&) -> Result<json> {
    return json(w.is_visible());
  });
  add(out, "is_minimized", [](App&, GtkShellWindow& w, const Call&) -> Result<json> {
    return json((state_of(w) & GDK_WINDOW_STATE_ICONIFIED) != 0);
  });
  add(out, "is_maximized", [](App&, GtkShellWindow& w, const Call&) -> Result<json> {
    return json(w.is_maximized());
  });
  add(out, "is_fullscreen", [](App&, GtkShellWindow& w, const Call&) -> Result<json> {
    return json(w.is_fullscreen());
  });
  add(out, "is_decorated", [](App&, GtkShellWindow& w, const Call&) -> Result<json> {
    return json(w.is_decorated());
  });
  add(out, "is_always_on_top", [](App&, GtkShellWindow& w, const Call&) -> Result<json> {
    return json((state_of(w) & GDK_WINDOW_STATE_ABOVE) != 0);
  });
  // A window that cannot be resized cannot be maximized either.
  for (const char* command : {"is_resizable", "is_maximizable"}) {
    add(out, command, [](App&, GtkShellWindow& w, const Call&) -> Result<json> {
      return json(static_cast<bool>(gtk_window_get_resizable(w.gtk_window())));
    });
  }
  add(out, "is_minimizable", [](App&, GtkShellWindow&, const Call&) -> Result<json> { return json(true); });
  add(out, "is_closable", [](App&, GtkShellWindow& w, const Call&) -> Result<json> {
    return json(static_cast<bool>(gtk_window_get_deletable(w.gtk_window())));
  });
  add(out, "is_enabled", [](App&, GtkShellWindow& w, const Call&) -> Result<json> {
    return json(static_cast<bool>(gtk_widget_get_sensitive(GTK_WIDGET(w.gtk_window()))));
  });
  add(out, "theme", [](App&, GtkShellWindow& w, const Call&) -> Result<json> {
    auto theme = w.theme();
    // Without a preference of the window or the desktop, GTK draws its light theme.
    return json(theme && *theme == Theme::Dark ? "dark" : "light");
  });
  add(out, "scale_factor", [](App&, GtkShellWindow& w, const Call&) -> Result<json> {
    return json(scale_of(w));
  });
  add(out, "inner_size", [](App&, GtkShellWindow& w, const Call&) -> Result<json> {
    int width = 0, height = 0;
    // The size without the title bar the window manager adds; a logical 800 by 600 at scale 2
    // answers 1600 by 1200.
    gtk_window_get_size(w.gtk_window(), &width, &height);
    return size(width * scale_of(w), height * scale_of(w));
  });
  add(out, "outer_size", [](App&, GtkShellWindow& w, const Call&) -> Result<json> {
    const GdkRectangle frame = frame_of(w);
    return size(frame.width * scale_of(w), frame.height * scale_of(w));
  });
  add(out, "inner_position", [](App&, GtkShellWindow& w, const Call&) -> Result<json> {
    int x = 0, y = 0;
    // The origin is the top left corner of the window's content in root coordinates, whereas
    // outer_position starts from the frame around it.
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.gtk_window()))) gdk_window_get_origin(gdk, &x, &y);
    else gtk_window_get_position(w.gtk_window(), &x, &y);
    return point(x * scale_of(w), y * scale_of(w));
  });
  add(out, "outer_position", [](App&, GtkShellWindow& w, const Call&) -> Result<json> {
    const GdkRectangle frame = frame_of(w);
    return point(frame.x * scale_of(w), frame.y * scale_of(w));
  });
  add(out, "current_monitor", [](App&, GtkShellWindow& w, const Call&) -> Result<json> {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.gtk_window()));
    // A window not yet realized is on no monitor, which monitor_json answers with null.
    return monitor_json(gdk != nullptr ? gdk_display_get_monitor_at_window(display(), gdk) : nullptr);
  });
  add(out, "primary_monitor", [](App&, GtkShellWindow&, const Call&) -> Result<json> {
    return monitor_json(gdk_display_get_primary_monitor(display()));
  });
  add(out, "available_monitors", [](App&, GtkShellWindow&, const Call&) -> Result<json> {
    // Starts as an array, so that a display without monitors answers [] and not null.
    json monitors = json::array();
    for (int i = 0, n = gdk_display_get_n_monitors(display()); i < n; ++i) {
      monitors.push_back(monitor_json(gdk_display_get_monitor(display(), i)));
    }
    return monitors;
  });
  add(out, "monitor_from_point", [](App&, GtkShellWindow& w, const Call& call) -> Result<json> {
    // The point comes in physical pixels and the monitors' areas are logical: at scale 2, x 3000
    // and y 500 become 1500 and 250, which lies in a 1920 by 1080 monitor at 0, 0.
    const int scale = scale_of(w);
    const int lx = static_cast<int>(call.args.get<double>("x") / scale);
    const int ly = static_cast<int>(call.args.get<double>("y") / scale);
    for (int i = 0, n = gdk_display_get_n_monitors(display()); i < n; ++i) {
      GdkMonitor* monitor = gdk_display_get_monitor(display(), i);
      GdkRectangle area;
      gdk_monitor_get_geometry(monitor, &area);
      // The right and bottom edges are exclusive, so a point on the border of two adjacent
      // monitors belongs to just one. A point outside them all falls through to null.
      if (lx >= area.x && lx < area.x + area.width && ly >= area.y && ly < area.y + area.height) {
        return monitor_json(monitor);
      }
    }
    return json(nullptr);
  }, {{"x", ValueType::number()}, {"y", ValueType::number()}});
  add(out, "cursor_position", [](App&, GtkShellWindow& w, const Call&) -> Result<json> {
    GdkSeat* seat = gdk_display_get_default_seat(display());
    // A seat may be missing or have no pointer; both cases become a failure, as there is no
    // position to report.
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer == nullptr) return failure("no pointer on this display");
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    return point(x * scale_of(w), y * scale_of(w));
  });
  add(out, "get_all_windows", [](App& app, GtkShellWindow&, const Call&) -> Result<json> {
    json labels = json::array();
    // Goes through the windows the manifest configures, in its order, and keeps those that exist
    // now. A window with a label the manifest does not list is left out.
    for (const auto& settings : app.manifest().config.windows) {
      if (app.get_window(settings.label) != nullptr) labels.push_back(settings.label);
    }
    return labels;
  });
  add(out, "set_focus", [](App&, GtkShellWindow& w, const Call&) -> Result<json> {
    return answer_of(w.set_focus());
  });
  add(out, "set_title", [](App&, GtkShellWindow& w, const Call& call) -> Result<json> {
    return answer_of(w.set_title(call.args.get<std::string>("value")));
  }, {{"value", ValueType::string()}});
  add(out, "internal_toggle_maximize", [](App&, GtkShellWindow& w, const Call&) -> Result<json> {
    // A window of fixed size is left as it is, and the call still succeeds, with null.
    if (!gtk_window_get_resizable(w.gtk_window())) return json(nullptr);
    return answer_of(w.set_maximized(!w.is_maximized()));
  });
  return out;
}

std::unique_ptr<Service> make_window_service() { return std::make_unique<WindowService>(); }

}  // namespace platform::gtk

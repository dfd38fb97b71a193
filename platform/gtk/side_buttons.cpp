#include "platform/gtk/side_buttons.hpp"

#include <cstdio>

namespace platform::gtk {
namespace {

constexpr guint X_BUTTON_BACK = 8;
constexpr guint X_BUTTON_FORWARD = 9;
constexpr int DOM_BUTTON_BACK = 3;
constexpr int DOM_BUTTON_FORWARD = 4;

// The arguments are values of the call, never text of the script.
constexpr const char* DISPATCH = R"(
const target = document.elementFromPoint(x, y) || document.body || document.documentElement;
if (target) {
  target.dispatchEvent(new MouseEvent(type, {
    bubbles: true, cancelable: true, composed: true, view: window,
    clientX: x, clientY: y, screenX, screenY, button, buttons,
    ctrlKey: (keys & 1) !== 0, shiftKey: (keys & 2) !== 0, altKey: (keys & 4) !== 0, metaKey: (keys & 8) !== 0,
  }));
}
)";

void on_dispatched(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error)) {
    g_object_unref(value);
  }
  if (error != nullptr) {
    std::fprintf(stderr, "a side button did not reach the page: %s\n", error->message);
    std::fflush(stderr);
    g_error_free(error);
  }
}

gboolean on_button(GtkWidget* widget, GdkEventButton* event, gpointer) {
  if (event->button != X_BUTTON_BACK && event->button != X_BUTTON_FORWARD) return FALSE;
  // A double or triple press comes after a plain one, which the page was given already.
  if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE) return TRUE;
  auto* view = WEBKIT_WEB_VIEW(widget);
  const bool press = event->type == GDK_BUTTON_PRESS;
  const int button = event->button == X_BUTTON_BACK ? DOM_BUTTON_BACK : DOM_BUTTON_FORWARD;
  // The page's pixels are the view's scaled by its zoom.
  const double zoom = webkit_web_view_get_zoom_level(view);
  const double scale = zoom > 0 ? zoom : 1.0;
  GVariantDict dict;
  g_variant_dict_init(&dict, nullptr);
  g_variant_dict_insert(&dict, "type", "s", press ? "mousedown" : "mouseup");
  g_variant_dict_insert(&dict, "x", "d", event->x / scale);
  g_variant_dict_insert(&dict, "y", "d", event->y / scale);
  g_variant_dict_insert(&dict, "screenX", "d", event->x_root);
  g_variant_dict_insert(&dict, "screenY", "d", event->y_root);
  g_variant_dict_insert(&dict, "button", "i", button);
  // The DOM's buttons mask: 8 for back, 16 for forward, while held.
  g_variant_dict_insert(&dict, "buttons", "i", press ? 1 << button : 0);
  // The engine takes no booleans among the arguments: the keys held come as one mask.
  const int keys = ((event->state & GDK_CONTROL_MASK) != 0 ? 1 : 0) | ((event->state & GDK_SHIFT_MASK) != 0 ? 2 : 0) |
                   ((event->state & GDK_MOD1_MASK) != 0 ? 4 : 0) |
                   ((event->state & (GDK_META_MASK | GDK_SUPER_MASK)) != 0 ? 8 : 0);
  g_variant_dict_insert(&dict, "keys", "i", keys);
  webkit_web_view_call_async_javascript_function(view, DISPATCH, -1, g_variant_dict_end(&dict), nullptr, nullptr,
                                                 nullptr, on_dispatched, nullptr);
  return TRUE;
}

}  // namespace

void route_side_buttons(WebKitWebView* view) {
  // Handlers connected here run before the view's own, which never sees these buttons.
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button), nullptr);
  g_signal_connect(view, "button-release-event", G_CALLBACK(on_button), nullptr);
}

}  // namespace platform::gtk

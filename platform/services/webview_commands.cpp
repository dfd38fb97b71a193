#include "platform/services/webview_commands.hpp"

#include "platform/services/service_args.hpp"

namespace platform {

void register_webview_commands(ServiceHost& host) {
  host.register_command("plugin:webview|set_webview_zoom", [](App& app, const InvokeRequest& call, const Responder& r) {
    auto factor = ServiceArgs(call, "set_webview_zoom").number("value");
    Window* window = app.get_window(call.window_label);
    if (!factor) {
      r->reject(factor.error().message);
    } else if (window == nullptr) {
      r->reject("window not found");
    } else if (auto zoomed = window->set_zoom(*factor); !zoomed) {
      r->reject(zoomed.error().message);
    } else {
      r->resolve(nullptr);
    }
    return true;
  });
}

}  // namespace platform

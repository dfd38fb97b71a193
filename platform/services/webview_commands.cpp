/*
 * Registers one main-thread command that applies a numeric zoom value to the window that sent it.
 */
#include "platform/services/webview_commands.hpp"

namespace platform {
namespace {

class WebviewService final : public Service {
 public:
  std::string_view name() const override { return "webview"; }

  std::vector<Command> commands() override {
    return {{"plugin:webview|set_webview_zoom", Arguments::json({{"value", ValueType::number()}}), Thread::main(),
             answer_with([](const Call& call) -> Result<nlohmann::json> {
               // The window is looked up by the caller's label, and a null result is answered with
               // a failure before any use.
               Window* window = call.app.get_window(call.window_label);
               if (window == nullptr) return failure("window not found");
               return answer_of(window->set_zoom(call.args.get<double>("value")));
             })}};
  }
};

}  // namespace

std::unique_ptr<Service> make_webview_service() { return std::make_unique<WebviewService>(); }

}  // namespace platform

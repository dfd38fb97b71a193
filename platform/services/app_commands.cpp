/*
 * Answers page commands about the program's identity by reading one string from the manifest at
 * the time of the call. The service holds no state, so the commands can come in any order.
 */
#include "platform/services/app_commands.hpp"

namespace platform {
namespace {

class AppService final : public Service {
 public:
  std::string_view name() const override { return "app"; }

  std::vector<Command> commands() override {
    // Joins the prefix and a name, so "version" becomes "plugin:app|version". The lambdas passed
    // in must capture nothing, or they would not convert to the function pointer.
    const auto answer = [](const char* name, std::string (*value)(const App&)) {
      return Command{std::string("plugin:app|") + name, Arguments::none(), Thread::main(),
                     answer_with([value](const Call& call) -> Result<nlohmann::json> { return value(call.app); })};
    };
    return {
        answer("name", [](const App& app) { return app.manifest().config.product_name; }),
        answer("version", [](const App& app) { return app.manifest().config.version; }),
        answer("identifier", [](const App& app) { return app.manifest().config.identifier; }),
        // The shell is built with the program, so it carries the program's version.
        answer("shell_version", [](const App& app) { return app.manifest().config.version; }),
    };
  }
};

}  // namespace

std::unique_ptr<Service> make_app_service() { return std::make_unique<AppService>(); }

}  // namespace platform

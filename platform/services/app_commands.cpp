#include "platform/services/app_commands.hpp"

namespace platform {

void register_app_commands(ServiceHost& host) {
  const auto answer = [](std::string (*value)(const App&)) {
    return [value](App& app, const InvokeRequest&, const Responder& r) {
      r->resolve(value(app));
      return true;
    };
  };
  host.register_command("plugin:app|name", answer([](const App& app) { return app.manifest().config.product_name; }));
  host.register_command("plugin:app|version", answer([](const App& app) { return app.manifest().config.version; }));
  host.register_command("plugin:app|identifier",
                        answer([](const App& app) { return app.manifest().config.identifier; }));
  // The shell is built with the program, so it carries the program's version.
  host.register_command("plugin:app|shell_version",
                        answer([](const App& app) { return app.manifest().config.version; }));
}

}  // namespace platform

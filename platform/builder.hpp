#pragma once
// Assembling the application: services in their order, then the program's handlers.
// The toolkit backend (platform/gtk) turns a finished builder into a running application.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app.hpp"
#include "platform/channel/command.hpp"
#include "platform/events.hpp"
#include "platform/result.hpp"

namespace platform {

// What a service may hook into while it starts. Every hook runs on the main thread.
class ServiceHost {
 public:
  virtual ~ServiceHost() = default;
  virtual App& app() = 0;
  // Runs right after a window was made, before it is shown (to restore saved state, say).
  virtual void on_window_created(std::function<void(Window&)> hook) = 0;
  virtual void on_window_event(std::function<void(Window&, const WindowEvent&)> hook) = 0;
  virtual void on_run_event(std::function<void(const RunEvent&)> hook) = 0;
};

class Service {
 public:
  virtual ~Service() = default;
  virtual std::string_view name() const = 0;
  // The commands it offers, each named "plugin:<name>|<command>"; taken into the
  // channel's table before the service starts, and called only once it has.
  virtual std::vector<Command> commands() { return {}; }
  // Called once while the application is built, in the order of registration; the
  // first failure stops the build.
  virtual Result<void> start(ServiceHost&) { return success(); }
};

using SetupFn = std::function<Result<void>(App&)>;
using WindowEventHandler = std::function<void(App&, Window&, const WindowEvent&)>;
using RunEventHandler = std::function<void(App&, const RunEvent&)>;

struct Builder {
  std::vector<std::unique_ptr<Service>> services;
  // The program's own commands (no "plugin:" prefix).
  std::vector<Command> commands;
  WindowEventHandler window_event_handler;
  SetupFn setup;

  Builder& plugin(std::unique_ptr<Service> service) {
    services.push_back(std::move(service));
    return *this;
  }
};

// A built application; run() never returns: the process ends inside the loop.
class Application {
 public:
  virtual ~Application() = default;
  [[noreturn]] virtual void run(RunEventHandler handler) = 0;
};

// Implemented by the toolkit backend.
Result<std::unique_ptr<Application>> build_application(Builder builder, manifest::AppManifest manifest,
                                                       std::vector<std::string> args);

}  // namespace platform

/*
 * Creates the core services and joins them with a program's own commands and registered services
 * into one command table. The event service takes over the `deliver` callback, its way to send
 * messages out.
 */
#include "platform/gtk/core_services.hpp"

#include "platform/gtk/window_commands.hpp"
#include "platform/services/app_commands.hpp"
#include "platform/services/image.hpp"
#include "platform/services/resources.hpp"
#include "platform/services/webview_commands.hpp"

namespace platform::gtk {

std::vector<std::unique_ptr<Service>> core_services(EventService::Deliver deliver) {
  std::vector<std::unique_ptr<Service>> services;
  services.push_back(make_app_service());
  services.push_back(std::make_unique<EventService>(std::move(deliver)));
  services.push_back(make_image_service());
  services.push_back(make_resources_service());
  services.push_back(make_webview_service());
  services.push_back(make_window_service());
  return services;
}

// The service pointers are borrowed and ownership stays with the two vectors. Core services are
// listed before registered ones, and the order within each vector is kept.
Result<CommandTable> shell_command_table(std::vector<Command> own, const std::vector<std::unique_ptr<Service>>& core,
                                         const std::vector<std::unique_ptr<Service>>& registered) {
  std::vector<Service*> services;
  for (const auto& service : core) services.push_back(service.get());
  for (const auto& service : registered) services.push_back(service.get());
  return make_command_table(std::move(own), services);
}

}  // namespace platform::gtk

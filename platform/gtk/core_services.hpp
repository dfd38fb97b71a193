#pragma once
// The shell's own services, which every program on it has beside those it registers:
// "app", "event", "image", "resources", "webview" and "window".
#include <memory>
#include <vector>

#include "platform/builder.hpp"
#include "platform/services/event.hpp"

namespace platform::gtk {

std::vector<std::unique_ptr<Service>> core_services(EventService::Deliver deliver);

// The channel's table of a program on this shell: its own commands, the core services',
// then those of the services it registered.
Result<CommandTable> shell_command_table(std::vector<Command> own, const std::vector<std::unique_ptr<Service>>& core,
                                         const std::vector<std::unique_ptr<Service>>& registered);

}  // namespace platform::gtk

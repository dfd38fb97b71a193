/*
 * Builds the table that maps each full command name to its command, and adapts plain functions
 * into handlers. make_command_table() gives up at the first bad command and returns no table, so
 * every command in a finished one has a handler.
 */
#include "platform/channel/command.hpp"

#include "platform/builder.hpp"

namespace platform {

Handler answer_with(std::function<Result<nlohmann::json>(const Call&)> work) {
  return [work = std::move(work)](const Call& call, const Responder& responder) {
    auto outcome = work(call);
    if (outcome) responder->resolve(std::move(outcome).value());
    else responder->reject(outcome.error().message);
  };
}

Result<nlohmann::json> answer_of(const Result<void>& outcome) {
  if (!outcome) return outcome.error();
  return nullptr;
}

std::string_view short_name(std::string_view command) {
  if (!command.starts_with("plugin:")) return command;
  const auto bar = command.find('|');
  // A name with the prefix but no bar, such as "plugin:http", is returned whole. The result is a
  // view into the argument's text.
  return bar == std::string_view::npos ? command : command.substr(bar + 1);
}

const Command* CommandTable::find(std::string_view name) const {
  auto it = commands_.find(name);
  return it == commands_.end() ? nullptr : &it->second;
}

Result<CommandTable> make_command_table(std::vector<Command> own, const std::vector<Service*>& services) {
  CommandTable table;
  const auto add = [&](Command command) -> Result<void> {
    if (!command.handler) return failure("the command " + command.name + " has no handler");
    // Copied first: the emplace may empty the command even when the name is taken, and the failure
    // text still needs it.
    std::string name = command.name;
    if (!table.commands_.emplace(name, std::move(command)).second) {
      return failure("the command " + name + " is registered twice");
    }
    return success();
  };
  for (auto& command : own) {
    if (command.name.starts_with("plugin:")) return failure("the program's command " + command.name + " is a service's");
    if (auto added = add(std::move(command)); !added) return added.error();
  }
  for (Service* service : services) {
    const std::string prefix = "plugin:" + std::string(service->name()) + "|";
    for (auto& command : service->commands()) {
      // For a service named "http" the prefix is "plugin:http|"; equal sizes mean nothing follows
      // the bar.
      if (!command.name.starts_with(prefix) || command.name.size() == prefix.size()) {
        return failure("the service " + std::string(service->name()) + " offers " + command.name +
                       ", which is not one of its own");
      }
      if (auto added = add(std::move(command)); !added) return added.error();
    }
  }
  return table;
}

}  // namespace platform

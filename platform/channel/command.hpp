#pragma once
// One command of the channel: its name, what it reads, where it runs and what it does.
// The program's table of them is the one list of what the page can call.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "manifest/capability.hpp"
#include "platform/channel/arguments.hpp"
#include "platform/invoke.hpp"

namespace platform {

class App;
class Service;

// Where a command runs: on the main thread (the run loop's), or on a worker of the
// channel, one thread per name that runs its calls in the order they came.
struct Thread {
  std::string worker;  // empty: the main thread

  static Thread main() { return {}; }
  static Thread named(std::string worker) { return {std::move(worker)}; }
  // "main", or the worker's name followed by " worker".
  std::string describe() const { return worker.empty() ? "main" : worker + " worker"; }
};

// One call as its command sees it: the caller as the shell found it, never as the page
// said, and the arguments after the reader let them through.
struct Call {
  App& app;
  std::string command;       // the full name
  std::string window_label;  // the calling window
  std::string origin;        // the calling document's origin
  // For service commands: the scopes of the capability entries that allowed the call.
  manifest::ServiceCommandGrants grants;
  Args args;
};

// Answers through the responder, at once or later (from any thread). An exception is the
// shell's failure: the channel answers it with a failure text.
using Handler = std::function<void(const Call& call, const Responder& responder)>;

struct Command {
  std::string name;  // "plugin:<service>|<command>" or one of the program's own
  Arguments arguments;
  Thread thread;
  Handler handler;
};

// A handler that answers with what `work` returns: its JSON value, or its failure text.
Handler answer_with(std::function<Result<nlohmann::json>(const Call&)> work);
// The answer of a command that answers nothing: null, or the failure.
Result<nlohmann::json> answer_of(const Result<void>& outcome);

// The short name a command's failure texts use: "fetch" for "plugin:http|fetch".
std::string_view short_name(std::string_view command);

class CommandTable {
 public:
  const Command* find(std::string_view name) const;
  const std::map<std::string, Command, std::less<>>& all() const { return commands_; }

 private:
  friend Result<CommandTable> make_command_table(std::vector<Command>, const std::vector<Service*>&);
  std::map<std::string, Command, std::less<>> commands_;
};

// The program's own commands, then every service's. A name given twice, or a service
// command outside its service's "plugin:<name>|", fails: one name, one command.
Result<CommandTable> make_command_table(std::vector<Command> own, const std::vector<Service*>& services);

}  // namespace platform

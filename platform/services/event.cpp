/*
 * Connects page listeners with events raised by pages or by the program. The listen and unlisten
 * commands change the registry, and emit() looks up the listeners of a name there and hands one
 * message for each to the deliver function. The page commands for emitting end in that same
 * emit(), so both sources follow the same rules.
 */
#include "platform/services/event.hpp"

namespace platform {
namespace {

// Checks the name before the registry sees it, for the commands that take an event.
Result<std::string> event_name(const Call& call) {
  auto name = call.args.get<std::string>("event");
  if (!is_valid_event_name(name)) return failure("invalid event name");
  return name;
}

}  // namespace

Result<void> EventService::emit(std::string_view event, const nlohmann::json& payload) {
  if (!is_valid_event_name(event)) return failure("invalid event name");
  for (const auto& listener : registry_.listeners(event)) {
    // The id differs for each listener, so the message is built anew each time; a window with two
    // listeners of this name gets two messages.
    const nlohmann::json message = {{"event", event}, {"id", listener.id}, {"payload", payload}};
    // The replace handler puts a substitute character for invalid UTF-8, where the default would
    // throw.
    deliver_(listener.window_label, message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
  return success();
}

std::vector<Command> EventService::commands() {
  const Field event{"event", ValueType::string()};
  const auto emit_command = [this, event](const char* name) {
    return Command{std::string("plugin:event|") + name,
                   Arguments::json({event, {"payload", ValueType::any(), Presence::Optional}}), Thread::main(),
                   answer_with([this](const Call& call) -> Result<nlohmann::json> {
                     auto name = event_name(call);
                     if (!name) return name.error();
                     const nlohmann::json* payload = call.args.find("payload");
                     // A call without a payload sends null, so the message has its "payload" key
                     // either way.
                     return answer_of(emit(*name, payload != nullptr ? *payload : nlohmann::json(nullptr)));
                   })};
  };
  return {
      {"plugin:event|listen", Arguments::json({event}), Thread::main(),
       answer_with([this](const Call& call) -> Result<nlohmann::json> {
         auto name = event_name(call);
         if (!name) return name.error();
         // Stops a listener from being registered for a window that is already gone.
         if (call.app.get_window(call.window_label) == nullptr) return failure("window not found");
         return registry_.listen(call.window_label, std::move(*name));
       })},
      {"plugin:event|unlisten", Arguments::json({event, {"eventId", ValueType::u32()}}), Thread::main(),
       answer_with([this](const Call& call) -> Result<nlohmann::json> {
         auto name = event_name(call);
         if (!name) return name.error();
         // The calling window's label goes along with the id, and the answer is null whatever the
         // registry found.
         registry_.unlisten(call.window_label, *name, call.args.get<std::uint32_t>("eventId"));
         return nullptr;
       })},
      emit_command("emit"),
      // One page in one window: every target is that page.
      emit_command("emit_to"),
  };
}

}  // namespace platform

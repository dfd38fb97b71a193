#pragma once
// The core service "event": the page's listeners and the events sent to them.
//   listen    {event}: a listener of that name for the calling window's page; answers its id
//   unlisten  {event, eventId}: removes it
//   emit, emit_to  {event, payload?}: to every listener of that name
// A listener belongs to the page that registered it and ends with it (a reload, or the
// window closing). Everything here runs on the main thread.
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/builder.hpp"
#include "platform/event_registry.hpp"

namespace platform {

class EventService final : public Service {
 public:
  // Hands one message, `{"event", "id", "payload"}` as JSON text, to the page of a window.
  using Deliver = std::function<void(const std::string& window_label, const std::string& message)>;

  explicit EventService(Deliver deliver) : deliver_(std::move(deliver)) {}

  std::string_view name() const override { return "event"; }
  std::vector<Command> commands() override;

  Result<void> emit(std::string_view event, const nlohmann::json& payload);
  void forget_window(std::string_view window_label) { registry_.forget_window(window_label); }

 private:
  Deliver deliver_;
  EventRegistry registry_;
};

}  // namespace platform

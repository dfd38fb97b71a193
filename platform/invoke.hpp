#pragma once
// One call from the page through the command channel.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "manifest/capability.hpp"

namespace platform {

using Bytes = std::vector<std::uint8_t>;

struct InvokeRequest {
  std::string command;
  // Taken from the web view that made the call, never from what the page says.
  std::string window_label;
  std::string origin;
  // A JSON argument object, or raw bytes.
  std::variant<nlohmann::json, Bytes> payload;
  // Named values sent beside a bytes payload.
  nlohmann::json extra = nlohmann::json::object();
  // For service commands: the scopes of the capability entries that allowed the call.
  manifest::ServiceCommandGrants grants;
};

// Answers one call exactly once; later answers are dropped. May be moved to a worker
// thread: the answer is delivered on the main thread.
class InvokeResponder {
 public:
  virtual ~InvokeResponder() = default;
  virtual void resolve(nlohmann::json value) = 0;
  virtual void resolve_bytes(Bytes bytes) = 0;
  virtual void reject(std::string message) = 0;
};
using Responder = std::shared_ptr<InvokeResponder>;

class App;
// Returns false when the command is not one of the handler's; the shell then refuses it.
using InvokeHandler = std::function<bool(App&, const InvokeRequest&, const Responder&)>;

}  // namespace platform

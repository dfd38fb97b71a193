#pragma once
// The answer to one call from the page through the command channel.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

using Bytes = std::vector<std::uint8_t>;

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

}  // namespace platform

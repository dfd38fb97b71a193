#pragma once
// The page's native fetch. Transfers run on one worker thread driving libcurl's multi
// interface, never on the main thread. A response body is held for the page only up to
// a bound: above it the transfer pauses until the page has read, so a large download
// streams through in pieces and is never held whole.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/invoke.hpp"
#include "platform/result.hpp"
#include "platform/services/http_request.hpp"

namespace platform {

// Whether an address may be contacted; asked before the first request and before
// every redirect is followed.
using AddressCheck = std::function<bool(std::string_view address)>;

struct HttpLimits {
  // Response bytes held for the page before the transfer pauses.
  std::size_t max_buffered = std::size_t{4} << 20;
  int max_redirects = 20;
  // A transfer that sends and receives nothing for this long has stalled (a connection left
  // half-open by a suspend or a change of network) and fails as a network failure. Time
  // paused while the page has not read what came is not counted.
  std::chrono::milliseconds stall_limit = std::chrono::seconds(60);
};

class HttpClient {
 public:
  explicit HttpClient(HttpLimits limits = {});
  // Ends every transfer; calls still waiting are rejected.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Checks the request and its address and starts it; the id names it in the calls below.
  Result<std::uint32_t> fetch(HttpRequest request, AddressCheck allowed);
  // Answers the response head once it has come: {status, statusText, url, headers, bodyRid}.
  void send(std::uint32_t id, const Responder& responder);
  // Answers the body's next bytes as soon as there are any, or null at its end.
  void read_body(std::uint32_t id, const Responder& responder);
  // Ends the transfer and forgets the id. Unknown ids are ignored: the request may
  // have ended on its own meanwhile.
  void cancel(std::uint32_t id);

 private:
  class Engine;
  std::unique_ptr<Engine> engine_;
};

}  // namespace platform

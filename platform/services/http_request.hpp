#pragma once
// One request of the page's native fetch, and the rules it follows from hop to hop:
// what the page may set, and how a redirect changes the request.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/invoke.hpp"
#include "platform/result.hpp"

namespace platform {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  HeaderList headers;
  std::optional<Bytes> body;
};

// The failure of an address outside the scope, for the first address and every redirect.
std::string scope_refusal(std::string_view address);

// Checks the method and headers as the page gave them, upper-cases the method and leaves
// out the headers that only the client itself may write (framing, connection, host).
Result<void> normalize_request(HttpRequest& request);

bool is_redirect_status(long status);

// The absolute address a Location header names, resolved against the address it came from.
std::optional<std::string> resolve_location(std::string_view base, std::string_view location);

// Turns `request` into the request for the redirect `target`: 303 (and 301/302 after a
// POST) become a GET without a body; credentials do not follow to another origin.
void redirect_request(HttpRequest& request, long status, std::string target);

}  // namespace platform

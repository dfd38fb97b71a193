#pragma once
// The updater's downloads: one blocking GET with libcurl on the caller's thread (a
// worker of the updater, never the main thread). TLS certificates and host names are
// verified; only https is followed on redirects; plain http is accepted only for an
// address on this computer (a local update service).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/invoke.hpp"
#include "platform/result.hpp"

namespace platform {

// Refuses what the updater must never fetch from: anything but https, except http on
// a loopback address.
Result<void> check_update_address(std::string_view url);

struct UpdateGet {
  std::string url;
  std::string accept = "*/*";
  std::size_t max_bytes = 0;
  // Called once the answer's body begins (before the first chunk): its announced
  // length, if any.
  std::function<void(std::optional<std::uint64_t>)> on_started;
  // Called for every piece of the body as it arrives.
  std::function<void(std::size_t)> on_chunk;
};

struct UpdateAnswer {
  long status = 0;
  Bytes body;
};

// A status other than 200 and 204 is a failure; so is a body above max_bytes or one
// shorter than its announced length.
Result<UpdateAnswer> update_get(const UpdateGet& request);

}  // namespace platform

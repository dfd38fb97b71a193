#pragma once
// The service "updater": checks the configured endpoints for a newer version, downloads
// the offered build with progress events, verifies it against the configured minisign
// key, and installs it over the running program's file. Network and file work runs on
// the updater's own worker threads; answers and events reach the page on the main thread.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/builder.hpp"

namespace platform {

// `pubkey` is the configured key (Base64 of the minisign key file), `signature` the
// manifest's (Base64 of the signature file). Anything unsigned, signed by another key,
// altered or cut short is refused with a text that says which.
Result<void> verify_update(const std::string& pubkey, const std::string& signature,
                           std::span<const std::uint8_t> build);

std::unique_ptr<Service> make_updater_service();

}  // namespace platform

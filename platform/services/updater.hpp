#pragma once
// The service "updater": checks the configured endpoints for a newer version, downloads
// the offered build with progress events, verifies it against the configured minisign
// key, and installs it over the running program's file. Network and file work runs on
// the updater's own worker threads; answers and events reach the page on the main thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/builder.hpp"

namespace platform {

// `pubkey` is the configured key (Base64 of the minisign key file), `signature` the
// manifest's (Base64 of the signature file). Anything unsigned, signed by another key,
// altered or cut short is refused with a text that says which, and so is a build whose
// signed version is not `offered_version`, the version the update manifest offers.
Result<void> verify_update(const std::string& pubkey, const std::string& signature,
                           std::span<const std::uint8_t> build, const std::string& offered_version);

// The signature's trusted comment is a list of "name:value" fields split by tabs, such as
// "timestamp:1765000000\tfile:brindlemoor-0.5.2\tversion:0.5.2". The build is for the
// version it names; a comment without one, or with two, names none.
std::optional<std::string> signed_version(std::string_view trusted_comment);
Result<void> check_signed_version(std::string_view trusted_comment, const std::string& offered);

std::unique_ptr<Service> make_updater_service();

}  // namespace platform

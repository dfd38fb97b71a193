#pragma once
// Semantic versions ("major.minor.patch", optionally "-pre.release" and "+build").
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace manifest {

struct SemVer {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::string pre_release;  // without the "-"; empty when there is none
  std::string build;        // without the "+"; empty when there is none
  friend bool operator==(const SemVer&, const SemVer&) = default;
};

// Nothing for text that is not a semantic version (leading zeros, empty or invalid
// identifiers, missing parts).
std::optional<SemVer> parse_semver(std::string_view text);

}  // namespace manifest

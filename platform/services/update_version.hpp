#pragma once
// The order of semantic versions: numbers compare as numbers (0.5.10 is after 0.5.9),
// a pre-release comes before its release, and build metadata does not count.
#include <compare>

#include "manifest/semver.hpp"

namespace platform {

std::strong_ordering compare_versions(const manifest::SemVer& a, const manifest::SemVer& b);

}  // namespace platform

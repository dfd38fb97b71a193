#include "platform/services/update_version.hpp"

#include <string_view>

namespace platform {
namespace {

bool numeric(std::string_view id) {
  if (id.empty()) return false;
  for (char c : id) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Numeric identifiers compare by value (their digits have no leading zeros, so by
// length first), and come before alphanumeric ones, which compare as ASCII text.
std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
  const bool na = numeric(a), nb = numeric(b);
  if (na && nb) {
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
  }
  if (na != nb) return na ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

std::strong_ordering compare_pre_release(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) {
    if (a.empty() && b.empty()) return std::strong_ordering::equal;
    // A release is after any of its pre-releases.
    return a.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  for (;;) {
    const std::size_t da = a.find('.'), db = b.find('.');
    if (auto order = compare_identifier(a.substr(0, da), b.substr(0, db)); order != 0) return order;
    const bool more_a = da != std::string_view::npos, more_b = db != std::string_view::npos;
    if (!more_a || !more_b) return more_a <=> more_b;
    a.remove_prefix(da + 1);
    b.remove_prefix(db + 1);
  }
}

}  // namespace

std::strong_ordering compare_versions(const manifest::SemVer& a, const manifest::SemVer& b) {
  if (a.major != b.major) return a.major <=> b.major;
  if (a.minor != b.minor) return a.minor <=> b.minor;
  if (a.patch != b.patch) return a.patch <=> b.patch;
  return compare_pre_release(a.pre_release, b.pre_release);
}

}  // namespace platform

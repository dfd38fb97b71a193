/*
 * Parses a version from its end: the build part is cut off at the first "+", then the pre-release
 * at the first "-", and the rest must be three numbers separated by dots. One invalid part refuses
 * the whole text.
 */
#include "manifest/semver.hpp"

#include <algorithm>
#include <charconv>

namespace manifest {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool parse_number(std::string_view text, std::uint64_t& out) {
  // "0" passes, "01" does not.
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
  for (char c : text) {
    if (!is_digit(c)) return false;
  }
  // With only digits left, this fails just for a value beyond 64 bits.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// Dot-separated, non-empty identifiers of letters, digits and "-"; in a pre-release a
// purely numeric identifier has no leading zero.
bool valid_identifiers(std::string_view text, bool numeric_without_leading_zero) {
  // With `<=`, a trailing dot still yields a last, empty part: "a." is refused, and so is empty
  // text.
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('.', start), text.size());
    const std::string_view part = text.substr(start, end - start);
    if (part.empty()) return false;
    bool numeric = true;
    for (char c : part) {
      const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
      if (!letter && !is_digit(c)) return false;
      numeric = numeric && is_digit(c);
    }
    if (numeric_without_leading_zero && numeric && part.size() > 1 && part[0] == '0') return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

std::optional<SemVer> parse_semver(std::string_view text) {
  SemVer version;
  // The build part goes first because it may hold a "-" itself: "1.0.0+a-b" has no pre-release.
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    version.build = std::string(text.substr(plus + 1));
    if (!valid_identifiers(version.build, false)) return std::nullopt;
    text = text.substr(0, plus);
  }
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    version.pre_release = std::string(text.substr(dash + 1));
    if (!valid_identifiers(version.pre_release, true)) return std::nullopt;
    text = text.substr(0, dash);
  }
  const auto first = text.find('.');
  if (first == std::string_view::npos) return std::nullopt;
  const auto second = text.find('.', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  if (!parse_number(text.substr(0, first), version.major) ||
      !parse_number(text.substr(first + 1, second - first - 1), version.minor) ||
      !parse_number(text.substr(second + 1), version.patch)) {
    return std::nullopt;
  }
  return version;
}

}  // namespace manifest

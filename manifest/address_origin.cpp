/*
 * Reduces an address to its origin text by parsing it, then rebuilding scheme, host and port from
 * the parts. Callers can compare the results as plain strings, since differences in case or port
 * spelling that don't matter are removed here.
 */
#include "manifest/address_origin.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "manifest/url_scope.hpp"

namespace manifest {
namespace {

// The schemes whose hosts are names in the domain system and compare without case.
bool has_domain_host(std::string_view scheme) {
  static constexpr std::array<std::string_view, 5> SCHEMES{"http", "https", "ws", "wss", "ftp"};
  return std::find(SCHEMES.begin(), SCHEMES.end(), scheme) != SCHEMES.end();
}

}  // namespace

std::optional<std::string> origin_of(std::string_view address) {
  auto parsed = parse_address(address);
  if (!parsed || !parsed->hierarchical || parsed->scheme == "file") return std::nullopt;
  std::string host = parsed->written_host;
  if (has_domain_host(parsed->scheme)) {
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
  }
  std::string origin = parsed->scheme + "://" + host;
  const unsigned own_port = default_port(parsed->scheme);
  if (parsed->port_written && (own_port == 0 || parsed->port != own_port)) {
    origin += ":" + std::to_string(parsed->port);
  }
  return origin;
}

}  // namespace manifest

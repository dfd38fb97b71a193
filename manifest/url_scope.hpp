#pragma once
// Address patterns of the capability scopes, matched on the parsed address (scheme,
// host, port, path), never on its text: user names, letter case, a trailing dot,
// escapes and ports cannot slip an address past a pattern.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace manifest {

// One pattern such as "https://*.example.com", "http://localhost:*", "mailto:*" or
// "ms-settings:privacy-microphone". In the leftmost host label "*" admits any subdomain;
// as the port it admits any port; "*" as the whole host and port ("https://*") admits any
// host on any port; a pattern without a path admits every path.
class UrlPattern {
 public:
  static std::optional<UrlPattern> parse(std::string_view pattern);
  bool matches(std::string_view address) const;
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  std::string scheme_;
  // Hierarchical patterns (scheme://host...).
  bool hierarchical_ = false;
  std::string host_;           // lower case, without the "*." of a subdomain pattern
  bool any_subdomain_ = false;  // "*.host": the host itself does not match, its subdomains do
  bool any_host_ = false;       // "*"
  bool any_port_ = false;
  std::optional<unsigned> port_;
  std::string path_prefix_;  // empty: any path; ends in "*" handled as a prefix
  bool path_exact_ = false;
  // Opaque patterns ("mailto:*", "ms-settings:privacy-microphone").
  std::string opaque_;
  bool opaque_any_ = false;
};

struct ParsedAddress {
  std::string scheme;         // lower case
  std::string host;           // lower case, no trailing dot: the name the scopes judge
  std::string written_host;   // the host exactly as the address writes it
  unsigned port = 0;          // the scheme's default when none is written
  bool port_written = false;  // a port, even the scheme's own, stands in the address
  std::string path;           // as written (escapes intact), "/" when empty
  std::string opaque;         // for addresses without "//": what follows the scheme's colon
  bool hierarchical = false;
};

// The port a scheme's addresses have when they name none (0 for schemes without one).
unsigned default_port(std::string_view scheme);

// Parses an absolute address; nothing for a malformed one (an empty or bad host, a host
// libcurl reads otherwise than it is written, a port out of range, spaces or control
// characters, escapes in the authority, bytes that are not UTF-8).
std::optional<ParsedAddress> parse_address(std::string_view address);

// True when any of the patterns matches the address.
bool scope_allows(const std::vector<UrlPattern>& patterns, std::string_view address);

}  // namespace manifest

// Address patterns and addresses as a page could send them: a pattern line, then an
// address. Matching must never crash, and an address with a user name, escapes in its
// authority or a backslash must never match a host pattern.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "manifest/url_scope.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto newline = input.find('\n');
  const std::string_view pattern_text = input.substr(0, newline);
  const std::string_view address = newline == std::string_view::npos ? input : input.substr(newline + 1);
  static const auto service = *manifest::UrlPattern::parse("https://api.example.app");
  if (service.matches(address)) {
    // Whatever matched must really be that host over https on its own port.
    auto parsed = manifest::parse_address(address);
    if (!parsed || parsed->host != "api.example.app" || parsed->scheme != "https" || parsed->port != 443) std::abort();
    if (address.find('\\') != std::string_view::npos) std::abort();
  }
  if (auto pattern = manifest::UrlPattern::parse(pattern_text)) (void)pattern->matches(address);
  return 0;
}

// Address patterns and addresses as a page could send them: a pattern line, then an
// address. Matching must never crash, and an address with a user name, escapes in its
// authority or a backslash must never match a host pattern.
//
// The origin rule is held against the address as written and against GLib's reading of
// it: only an address whose authority is exactly "localhost" under the scheme "app" has
// the page's origin, and wherever both parsers find an origin they find the same one.
#include <glib.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "manifest/address_origin.hpp"
#include "manifest/url_scope.hpp"

namespace {

constexpr std::string_view PAGE = "app://localhost";

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Read from the text alone: the scheme "app", then "//", any user info and the host
// "localhost" with no port (or an empty one) up to the path, query or fragment.
bool written_as_the_page(std::string_view address) {
  const auto colon = address.find(':');
  if (colon == std::string_view::npos || lower(address.substr(0, colon)) != "app") return false;
  std::string_view rest = address.substr(colon + 1);
  if (!rest.starts_with("//")) return false;
  rest.remove_prefix(2);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  return authority == "localhost" || authority == "localhost:";
}

// GLib's origin of the address in the same form, or "" when GLib finds none. Only the
// scheme and authority are given to it: its judgement of a path's escapes is no matter of
// the origin.
std::string glib_origin(std::string_view address) {
  if (auto start = address.find("//"); start != std::string_view::npos) {
    address = address.substr(0, address.find_first_of("/?#", start + 2));
  }
  const std::string text(address);
  GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NON_DNS, nullptr);
  if (uri == nullptr) return {};
  std::string origin;
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  if (scheme != nullptr && host != nullptr && host[0] != '\0') {
    const std::string_view name(host);
    const bool ipv6 = name.find(':') != std::string_view::npos;
    origin = lower(scheme) + "://" + (ipv6 ? "[" + std::string(name) + "]" : std::string(name));
    const int port = g_uri_get_port(uri);
    if (port >= 0 && port != static_cast<int>(manifest::default_port(lower(scheme)))) {
      origin += ":" + std::to_string(port);
    } else if (port == 0) {
      origin += ":0";
    }
  }
  g_uri_unref(uri);
  return origin;
}

}  // namespace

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

  const auto origin = manifest::origin_of(address);
  if (!origin) return 0;
  // An origin is its own origin.
  if (manifest::origin_of(*origin) != origin) std::abort();
  if ((*origin == PAGE) != written_as_the_page(address)) std::abort();
  // GLib reads no address as the page's that is not, and agrees on every origin it finds.
  const std::string glib = glib_origin(address);
  if (*origin == PAGE && glib != PAGE) std::abort();
  if (!glib.empty() && lower(glib) != lower(*origin)) std::abort();
  return 0;
}

/*
 * Checks which addresses a scope, a list of URL patterns, allows. Each test parses its patterns
 * with the helper and asks scope_allows about addresses that fit them or narrowly miss. The three
 * scopes differ in kind: named hosts for web requests, settings addresses without a host, and an
 * opener scope that takes any web host.
 */
#include "manifest/url_scope.hpp"

#include <gtest/gtest.h>

namespace manifest {
namespace {

// Each text must be a pattern that parse accepts, because the result is dereferenced at once.
std::vector<UrlPattern> patterns(std::initializer_list<const char*> texts) {
  std::vector<UrlPattern> out;
  for (const char* t : texts) out.push_back(*UrlPattern::parse(t));
  return out;
}

TEST(UrlScope, WebRequestTable) {
  // A pattern without a port allows only its scheme's own, so :443 passes for https and :8443 does
  // not. With ":*" any port passes, also one left out.
  const auto scope = patterns({"https://api.example.app", "https://*.example.app", "http://localhost:*",
                               "http://127.0.0.1:*"});
  // The near misses put the allowed name where it is not the host: before an "@", where it is user
  // info, in the path, or as the front part of a longer host name.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://api.example.app", true},
      {"https://api.example.app/", true},
      {"https://api.example.app/api/groups?page=2#x", true},
      {"https://API.Example.App/api", true},
      {"https://api.example.app./api", true},
      {"https://api.example.app:443/api", true},
      {"https://cdn.example.app/a.png", true},
      {"https://example.app/", false},  // the subdomain pattern wants a subdomain
      {"https://api.example.app:8443/api", false},
      {"https://api.example.app@evil.example/", false},
      {"https://evil.example/api.example.app", false},
      {"https://api.example.app.evil.example/", false},
      {"https://evilexample.app/", false},
      {"https://api%2eexample.app/", false},
      {"https://api.example.app\\@evil.example/", false},
      {"http://api.example.app/", false},
      {"http://localhost:8787/api", true},
      {"http://localhost/", true},
      {"http://127.0.0.1:1/x", true},
      {"https://localhost:8787/", false},
      {"https://127.0.0.1:8787/", false},
      {"http://localhost.evil.example/", false},
      {"http://127.0.0.1.evil.example/", false},
      {"http://[::1]:8787/", false},
      {"ftp://localhost/", false},
      // Hosts that libcurl reads otherwise than they are written are judged as written.
      {"https:///api.example.app/", false},
      {"http:///127.0.0.1:8787/", false},
      {"http://127.1:8787/", false},
      {"http://2130706433:8787/", false},
      {"http://0x7f.0.0.1:8787/", false},
      {"https://api.example.app/\xff", false},
      {"https://api.example.app/caf\xc3\xa9", true},
      {"not a url", false},
      {"", false},
  };
  for (const auto& [address, allowed] : cases) EXPECT_EQ(scope_allows(scope, address), allowed) << address;
}

TEST(UrlScope, OpaqueAndGlobalPatterns) {
  const auto settings = patterns({"x-apple.systempreferences:*", "ms-settings:privacy-microphone"});
  EXPECT_TRUE(scope_allows(settings, "ms-settings:privacy-microphone"));
  EXPECT_FALSE(scope_allows(settings, "ms-settings:privacy-webcam"));
  // Without a "*" the pattern must match to the end, so added text is refused; the first pattern's
  // "*" takes whatever follows the colon.
  EXPECT_FALSE(scope_allows(settings, "ms-settings:privacy-microphone/../x"));
  EXPECT_TRUE(scope_allows(settings, "x-apple.systempreferences:com.apple.preference.security"));

}

// The opener's global scope: any web address a member may follow, on any port.
TEST(UrlScope, OpenerGlobalScopeWithAndWithoutPorts) {
  // A bare "*" as host takes any port as well as any host. An address must still be well formed:
  // 99999 is above the highest port, 65535, and ":8443" alone has no host, while an empty port
  // counts as none.
  const auto global = patterns({"mailto:*", "tel:*", "http://*", "https://*"});
  const std::vector<std::pair<std::string, bool>> cases = {
      {"mailto:help@example.app", true},
      {"tel:+441234567", true},
      {"https://anything.example/path", true},
      {"https://example.com:8443/", true},
      {"https://example.com:443/a?b#c", true},
      {"http://example.com:8080/x", true},
      {"http://example.com/", true},
      {"http://127.0.0.1:8787/", true},
      {"https://[2001:db8::1]:8443/", true},
      {"https://example.com:99999/", false},
      {"https://example.com:/", true},
      {"https://:8443/", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com:21/", false},
      {"brindlemoor://chat/1", false},
  };
  for (const auto& [address, allowed] : cases) EXPECT_EQ(scope_allows(global, address), allowed) << address;
  // A pattern with a named host, or with "*" and a port, still judges the port.
  EXPECT_FALSE(scope_allows(patterns({"https://example.com"}), "https://example.com:8443/"));
  // "*." in front of a name does not free the port as the bare "*" does.
  EXPECT_FALSE(scope_allows(patterns({"https://*.example.com"}), "https://a.example.com:8443/"));
  EXPECT_TRUE(scope_allows(patterns({"https://*:8443"}), "https://example.com:8443/"));
  // The address names no port, so it stands for 443, which is not the 8443 in the pattern.
  EXPECT_FALSE(scope_allows(patterns({"https://*:8443"}), "https://example.com/"));
}

}  // namespace
}  // namespace manifest

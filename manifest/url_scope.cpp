/*
 * Decides whether an address falls inside a set of patterns by taking both apart and comparing
 * scheme, host, port and path. UrlPattern::parse() stores the parts of a pattern; matches() runs
 * the address through parse_address() and compares part by part, and scope_allows() accepts the
 * address once one pattern matches. parse_address() splits the authority itself, has libcurl parse
 * the same text, and gives nothing when the two disagree on host or port. An address that cannot
 * be parsed therefore matches no pattern.
 */
#include "manifest/url_scope.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <cctype>
#include <memory>

#include "manifest/utf8.hpp"

namespace manifest {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  // The lambda takes an unsigned char because std::tolower is undefined for the negative values a
  // plain char may hold.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool valid_scheme(std::string_view scheme) {
  // The empty test comes first because scheme[0] needs a character. "ms-settings" passes; "1http"
  // does not, since a scheme starts with a letter.
  if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0]))) return false;
  return std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '+' || c == '-' || c == '.';
  });
}

// Characters that parsers disagree on (a backslash read as a slash by browsers, blanks,
// controls) make an address unsafe to judge, so it is refused.
bool has_ambiguous_characters(std::string_view address) {
  return std::any_of(address.begin(), address.end(),
                     [](unsigned char c) { return c <= 0x20 || c == 0x7f || c == '\\'; });
}

// The parts of an authority as written: [user-info "@"] host [":" port].
struct Authority {
  std::string_view host;
  std::string_view port;  // digits only; empty when none is written
};

// Cuts an authority into host and port without copying, so the views live only as long as the
// caller's text. User-info is dropped; it takes no part in the judgement.
std::optional<Authority> split_authority(std::string_view authority) {
  if (authority.find('%') != std::string_view::npos) return std::nullopt;
  // The last "@" ends the user-info: "a@b@host" is judged as "host", not as "b@host".
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  Authority parts;
  std::size_t host_end = 0;
  if (authority.starts_with('[')) {
    host_end = authority.find(']');
    if (host_end == std::string_view::npos) return std::nullopt;
    // Steps past the "]" so the brackets stay in the host: "[::1]:8080" gives host "[::1]" and
    // port "8080". The colons inside the brackets are never taken for the port's.
    ++host_end;
  } else {
    // Without a colon find() gives npos, which min() turns into the end of the text.
    host_end = std::min(authority.find(':'), authority.size());
  }
  parts.host = authority.substr(0, host_end);
  if (parts.host.empty()) return std::nullopt;
  std::string_view after = authority.substr(host_end);
  if (!after.empty()) {
    // Can only fail after a bracketed host, as in "[::1]x"; an unbracketed host already ends at a
    // colon or at the end.
    if (after.front() != ':') return std::nullopt;
    // "host:" leaves the port empty, which parse_address() treats like no port at all.
    parts.port = after.substr(1);
    if (!std::all_of(parts.port.begin(), parts.port.end(), [](unsigned char c) { return c >= '0' && c <= '9'; })) {
      return std::nullopt;
    }
  }
  return parts;
}

struct CurlUrlFree {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// Copies one component out of a libcurl handle and releases libcurl's own string with curl_free. A
// component the address lacks, such as an unwritten port, comes back as nothing.
std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned flags = 0) {
  char* value = nullptr;
  if (curl_url_get(url, which, &value, flags) != CURLUE_OK || value == nullptr) return std::nullopt;
  std::string out(value);
  curl_free(value);
  return out;
}

}  // namespace

unsigned default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return 0;
}

std::optional<ParsedAddress> parse_address(std::string_view address) {
  if (address.empty() || address.size() > 64 * 1024 || has_ambiguous_characters(address)) return std::nullopt;
  // An address is text: bytes that are not UTF-8 make it malformed.
  if (!is_utf8(address)) return std::nullopt;
  const auto colon = address.find(':');
  if (colon == std::string_view::npos || !valid_scheme(address.substr(0, colon))) return std::nullopt;
  ParsedAddress parsed;
  parsed.scheme = lower(address.substr(0, colon));
  const std::string_view rest = address.substr(colon + 1);
  if (!rest.starts_with("//")) {
    // Without "//" there is no authority to judge, so libcurl is not asked; host and path stay
    // empty and port stays 0.
    parsed.opaque = std::string(rest);
    return parsed;
  }
  parsed.hierarchical = true;
  // The authority as written is the one judged: libcurl's reading of it must agree, or
  // the address is refused. (libcurl reads "app:///localhost/" as the host "localhost"
  // and turns "http://2130706433/" into 127.0.0.1; a web engine reads neither so.)
  // Escapes in the authority (user, host, port) are refused outright.
  const auto authority = split_authority(rest.substr(2, rest.substr(2).find_first_of("/?#")));
  if (!authority) return std::nullopt;
  std::unique_ptr<CURLU, CurlUrlFree> url(curl_url());
  // libcurl needs a terminated string, which a string_view does not promise. No NUL can cut the
  // copy short, because control characters were refused above.
  const std::string text(address);
  // CURLU_NON_SUPPORT_SCHEME lets libcurl parse schemes it has no protocol for, such as "app".
  if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  auto host = part(url.get(), CURLUPART_HOST);
  // Compared before the trailing dot is removed, so that both sides are still in the form the
  // address gave.
  if (!host || lower(*host) != lower(authority->host)) return std::nullopt;
  parsed.written_host = std::string(authority->host);
  parsed.host = lower(authority->host);
  // One trailing dot only marks a fully qualified name, so "example.com." is judged as
  // "example.com". A second dot, or a host that is just ".", is still there for the next check to
  // refuse.
  if (parsed.host.size() > 1 && parsed.host.back() == '.') parsed.host.pop_back();
  if (parsed.host.empty() || parsed.host.back() == '.') return std::nullopt;
  parsed.port = default_port(parsed.scheme);
  if (!authority->port.empty()) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(authority->port.data(), authority->port.data() + authority->port.size(), value);
    // from_chars reports a number too large for unsigned, while 70000 parses and is stopped by the
    // range test.
    if (ec != std::errc() || end != authority->port.data() + authority->port.size() || value > 65535) {
      return std::nullopt;
    }
    auto curl_port = part(url.get(), CURLUPART_PORT);
    if (!curl_port || *curl_port != std::to_string(value)) return std::nullopt;
    parsed.port = value;
    parsed.port_written = true;
  }
  // No CURLU_URLDECODE is passed, so percent escapes stay undecoded. The query and fragment are
  // separate libcurl parts and never reach the path.
  if (auto path = part(url.get(), CURLUPART_PATH); path && !path->empty()) {
    parsed.path = std::move(*path);
  } else {
    parsed.path.assign(1, '/');
  }
  return parsed;
}

std::optional<UrlPattern> UrlPattern::parse(std::string_view pattern) {
  UrlPattern p;
  p.text_ = std::string(pattern);
  const auto colon = pattern.find(':');
  if (colon == std::string_view::npos || !valid_scheme(pattern.substr(0, colon))) return std::nullopt;
  p.scheme_ = lower(pattern.substr(0, colon));
  std::string_view rest = pattern.substr(colon + 1);
  if (!rest.starts_with("//")) {
    p.opaque_ = std::string(rest);
    // The star is a wildcard only as the entire rest: "mailto:*" admits every mailto address,
    // while "mailto:a*" is compared literally.
    p.opaque_any_ = rest == "*";
    return p;
  }
  p.hierarchical_ = true;
  rest.remove_prefix(2);
  const auto path_start = rest.find('/');
  std::string_view authority = rest.substr(0, path_start);
  std::string_view path = path_start == std::string_view::npos ? std::string_view() : rest.substr(path_start);
  if (auto port_colon = authority.rfind(':'); port_colon != std::string_view::npos && authority.front() != '[') {
    const std::string_view port = authority.substr(port_colon + 1);
    authority = authority.substr(0, port_colon);
    if (port == "*") {
      p.any_port_ = true;
    } else {
      try {
        p.port_ = static_cast<unsigned>(std::stoul(std::string(port)));
      } catch (...) {
        return std::nullopt;
      }
    }
  }
  if (authority == "*") {
    // "*" as the whole host and port is any run of characters there: every host on
    // every port. A named host keeps its port rule.
    p.any_host_ = true;
    if (!p.port_) p.any_port_ = true;
  } else if (authority.starts_with("*.")) {
    p.any_subdomain_ = true;
    p.host_ = lower(authority.substr(2));
  } else {
    p.host_ = lower(authority);
  }
  if (!path.empty() && path != "/*") {
    p.path_exact_ = path.back() != '*';
    p.path_prefix_ = std::string(p.path_exact_ ? path : path.substr(0, path.size() - 1));
  }
  return p;
}

bool UrlPattern::matches(std::string_view address) const {
  auto parsed = parse_address(address);
  if (!parsed || parsed->scheme != scheme_ || parsed->hierarchical != hierarchical_) return false;
  // Opaque text is compared with its letter case intact, unlike scheme and host.
  if (!hierarchical_) return opaque_any_ || parsed->opaque == opaque_;
  if (!any_host_) {
    if (any_subdomain_) {
      const std::string suffix = "." + host_;
      // The leading dot in the suffix keeps "notexample.com" out of "*.example.com", and the
      // length test demands at least one character before that dot.
      if (parsed->host.size() <= suffix.size() || !parsed->host.ends_with(suffix)) return false;
    } else if (parsed->host != host_) {
      return false;
    }
  }
  if (!any_port_) {
    // Without a port in the pattern only the scheme's own port is admitted.
    const unsigned wanted = port_ ? *port_ : default_port(scheme_);
    if (parsed->port != wanted) return false;
  }
  if (!path_prefix_.empty()) {
    if (path_exact_ ? parsed->path != path_prefix_ : !parsed->path.starts_with(path_prefix_)) return false;
  }
  return true;
}

// An empty pattern list allows nothing.
bool scope_allows(const std::vector<UrlPattern>& patterns, std::string_view address) {
  return std::any_of(patterns.begin(), patterns.end(), [&](const UrlPattern& p) { return p.matches(address); });
}

}  // namespace manifest

/*
 * Holds the rules a request obeys from the page to its last redirect. The client calls
 * normalize_request() once before the first hop; for each redirect it resolves the location,
 * checks the result against the scope and only then lets redirect_request() change the request.
 * The functions share no state and work on what they are passed.
 */
#include "platform/services/http_request.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>

#include "manifest/address_origin.hpp"

namespace platform {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// RFC 9110 token characters, the only ones allowed in a method or a header name.
bool is_token(std::string_view text) {
  if (text.empty()) return false;
  constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
  return std::all_of(text.begin(), text.end(), [&](unsigned char c) {
    return std::isalnum(c) || extra.find(static_cast<char>(c)) != std::string_view::npos;
  });
}

bool is_header_value(std::string_view text) {
  // A line break would let a value begin a header line of its own, and a NUL would cut it short
  // where it is later passed on as a C string.
  return std::none_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

// Written by the client alone: a page's own value would change the framing of the
// message or the host it is meant for.
bool is_client_header(std::string_view lower_name) {
  constexpr std::array<std::string_view, 10> names = {
      "host", "content-length", "transfer-encoding", "connection", "keep-alive",
      "upgrade", "te", "trailer", "expect", "accept-encoding"};
  return std::find(names.begin(), names.end(), lower_name) != names.end();
}

// The names passed in must already be lower case; only the header's own name is folded.
void remove_headers(HeaderList& headers, std::initializer_list<std::string_view> lower_names) {
  std::erase_if(headers, [&](const auto& header) {
    const std::string name = lower(header.first);
    return std::find(lower_names.begin(), lower_names.end(), name) != lower_names.end();
  });
}

struct CurlUrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

bool same_origin(std::string_view a, std::string_view b) {
  auto first = manifest::origin_of(a);
  // An address without an origin matches nothing, not even itself, so credentials are dropped in
  // that case.
  return first && first == manifest::origin_of(b);
}

}  // namespace

std::string scope_refusal(std::string_view address) {
  return "url not allowed on the configured scope: " + std::string(address);
}

Result<void> normalize_request(HttpRequest& request) {
  if (!is_token(request.method)) return failure("invalid HTTP method");
  std::transform(request.method.begin(), request.method.end(), request.method.begin(),
                 [](unsigned char c) { return std::toupper(c); });
  // Compared after upper-casing, so "get" with a body is refused too. A body that is present but
  // empty also counts.
  if (request.body && (request.method == "GET" || request.method == "HEAD")) {
    return failure("Request with GET/HEAD method cannot have body.");
  }
  for (const auto& [name, value] : request.headers) {
    if (!is_token(name)) return failure("invalid header name");
    if (!is_header_value(value)) return failure("invalid header value");
  }
  // Runs after the checks, so a malformed value fails the request even in a header that would be
  // dropped here.
  std::erase_if(request.headers, [](const auto& header) { return is_client_header(lower(header.first)); });
  return success();
}

bool is_redirect_status(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// With a base path of /a/b, the location "c" gives /a/c, while a full address replaces the base.
// Unknown schemes are let through here, so the caller has to check the result.
std::optional<std::string> resolve_location(std::string_view base, std::string_view location) {
  std::unique_ptr<CURLU, CurlUrlFree> url(curl_url());
  if (!url) return std::nullopt;
  const std::string base_text(base), location_text(location);
  if (curl_url_set(url.get(), CURLUPART_URL, base_text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  // Set over an address, a relative reference is resolved against it.
  if (curl_url_set(url.get(), CURLUPART_URL, location_text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  char* text = nullptr;
  if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK || text == nullptr) return std::nullopt;
  std::string resolved(text);
  curl_free(text);
  return resolved;
}

void redirect_request(HttpRequest& request, long status, std::string target) {
  // Other combinations keep method and body: a PUT stays a PUT after 301, and 307 or 308 repeat a
  // POST.
  const bool post_to_get = (status == 301 || status == 302) && request.method == "POST";
  const bool see_other = status == 303 && request.method != "GET" && request.method != "HEAD";
  if (post_to_get || see_other) {
    request.method = "GET";
    request.body.reset();
    remove_headers(request.headers, {"content-type", "content-encoding", "content-language", "content-location"});
  }
  // Needs the previous address, so it comes before the url is replaced. Removed credentials do not
  // return if a later hop leads back.
  if (!same_origin(request.url, target)) {
    remove_headers(request.headers, {"authorization", "proxy-authorization", "cookie"});
  }
  request.url = std::move(target);
}

}  // namespace platform

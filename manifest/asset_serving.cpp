/*
 * Turns a request into a response in three steps: the address text is cleaned into a path, the
 * path into a table key, and the key into bytes with headers. serve_asset drives this, trying
 * several keys until one loads, and works out the type and policy from the key that succeeded, not
 * from the one requested. Apart from constant tables there is no shared state, so each request is
 * answered from its arguments alone.
 */
#include "manifest/asset_serving.hpp"

#include <algorithm>
#include <array>

#include "manifest/content_security_policy.hpp"

namespace manifest {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes in a single pass and never rereads its output: "%2541" becomes "%41", not "A".
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Two characters must follow the "%" before they are read: in "%41" at i = 0, 3 - 0 > 2 holds,
    // while "%4" is copied as written. The subtraction can't wrap, because i is below the size.
    if (text[i] == '%' && text.size() - i > 2) {
      const int high = hex_value(text[i + 1]), low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

struct Signature {
  std::size_t offset;
  std::string_view bytes;
  const char* type;
};

using namespace std::string_view_literals;

// Only signatures that text files cannot plausibly begin with.
constexpr std::array SIGNATURES{
    Signature{0, "\x89PNG\r\n\x1a\n"sv, "image/png"},
    Signature{0, "\xff\xd8\xff"sv, "image/jpeg"},
    Signature{0, "GIF87a"sv, "image/gif"},
    Signature{0, "GIF89a"sv, "image/gif"},
    Signature{8, "WEBP"sv, "image/webp"},  // after "RIFF" and a length
    Signature{0, "\x00\x01\x00\x00"sv, "application/font-sfnt"},
    Signature{0, "OTTO"sv, "font/otf"},
    Signature{0, "wOFF"sv, "font/woff"},
    Signature{0, "wOF2"sv, "font/woff2"},
    Signature{0, "\x00" "asm"sv, "application/wasm"},
};

// The first matching entry wins. Content shorter than a signature's end skips that entry, so empty
// files fall through to nullptr and the caller turns to the extension.
const char* type_from_signature(std::span<const std::uint8_t> bytes) {
  for (const auto& signature : SIGNATURES) {
    // The entry at offset 8 is the WEBP one, whose four letters count only inside a RIFF
    // container; a new signature at offset 8 would come under the same condition.
    if (signature.offset == 8 && (bytes.size() < 4 || !std::equal(bytes.begin(), bytes.begin() + 4, "RIFF"))) continue;
    if (bytes.size() < signature.offset + signature.bytes.size()) continue;
    // The cast matters where char is signed: "\xff" would be -1 there and never equal the byte
    // 255.
    if (std::equal(signature.bytes.begin(), signature.bytes.end(), bytes.begin() + signature.offset,
                   [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; })) {
      return signature.type;
    }
  }
  return nullptr;
}

constexpr std::array<std::pair<std::string_view, const char*>, 20> BY_EXTENSION{{
    {"html", "text/html"},
    {"htm", "text/html"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"css", "text/css"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"webmanifest", "application/manifest+json"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"ico", "image/x-icon"},
    {"ttf", "application/font-sfnt"},
    {"otf", "font/otf"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"txt", "text/plain"},
}};

// Looks for the dot in the last component only, so "/v1.2/readme" has no extension. Letters are
// lowered before the lookup, which is why the entries of BY_EXTENSION must be in lower case.
const char* type_from_extension(std::string_view key) {
  const auto slash = key.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return nullptr;
  std::string extension(name.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  for (const auto& [known, type] : BY_EXTENSION) {
    if (extension == known) return type;
  }
  return nullptr;
}

AssetResponse missing_page() {
  AssetResponse response;
  response.status = 500;
  response.content_type = "text/plain; charset=utf-8";
  const std::string_view text = "The page index.html is missing from the program's files.";
  response.body.assign(text.begin(), text.end());
  response.headers.emplace_back("Content-Type", response.content_type);
  return response;
}

}  // namespace

std::string request_path(std::string_view request) {
  // Cutting before decoding keeps an escaped "%3F" or "%23" as part of the file name instead of
  // the start of a query or fragment.
  request = request.substr(0, request.find_first_of("?#"));
  if (request.ends_with('/')) request.remove_suffix(1);
  std::string path = percent_decode(request);
  if (path.starts_with('/')) path.erase(0, 1);
  if (path.empty()) path = "index.html";
  return path;
}

std::string path_to_key(std::string_view path) {
  std::string key;
  // For "a//b/" the ends found are 1, 2 and 4: "/a" is added, the empty piece at 2 is skipped,
  // "/b" is added, and start = 5 ends the loop with "/a/b". When no "/" is left, min turns npos
  // into the size, so the last piece is still taken.
  for (std::size_t start = 0; start < path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (end > start) (key += '/') += path.substr(start, end - start);
    start = end + 1;
  }
  return key.empty() ? std::string("/") : key;
}

std::string request_path_to_key(std::string_view request) { return path_to_key(request_path(request)); }

// Content goes before name, so a PNG stored under a ".jpg" key is still served as image/png. Text
// formats have no signature here and depend on their extension.
std::string content_type_for(std::string_view key, std::span<const std::uint8_t> bytes) {
  if (const char* type = type_from_signature(bytes)) return type;
  if (const char* type = type_from_extension(key)) return type;
  return "application/octet-stream";
}

AssetResponse serve_asset(const AssetTable& table, std::string_view configured_csp, std::string_view page_origin,
                          std::string_view request, const AssetLoader& load) {
  const std::string path = request_path(request);
  std::string served;
  std::optional<std::vector<std::uint8_t>> bytes;
  // The order makes an exact file win over a page of the same name. The last candidate lets a
  // route such as "/chat/42" receive the page with status 200, and a misspelt file name gets that
  // same answer.
  for (const std::string& candidate : {path, path + ".html", path + "/index.html", std::string("index.html")}) {
    served = path_to_key(candidate);
    bytes = load ? load(served) : load_asset(table, served);
    if (bytes) break;
  }
  if (!bytes) return missing_page();

  AssetResponse response;
  response.body = std::move(*bytes);
  // Uses the key that was loaded: a route answered with index.html gets the type of "/index.html".
  // The body has to be moved in first, since its bytes are read here.
  response.content_type = content_type_for(served, response.body);
  response.headers.emplace_back("Content-Type", response.content_type);
  response.headers.emplace_back("Access-Control-Allow-Origin", std::string(page_origin));
  if (served.ends_with(".html")) {
    // The hashes come from the table even when `load` supplied the bytes, so a loader must return
    // the table's own content for the policy to fit the page's inline scripts.
    const auto hashes = page_script_hashes(table, served);
    response.headers.emplace_back("Content-Security-Policy", policy_with_script_sources(configured_csp, hashes));
  }
  return response;
}

}  // namespace manifest

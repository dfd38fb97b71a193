// Any request path, and any configured policy, through the key rules and the serving of
// a small table: no crash, no read out of bounds, and an answer that keeps its promises.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "../manifest/fixture_table.hpp"
#include "manifest/asset_serving.hpp"
#include "manifest/content_security_policy.hpp"

namespace {

using manifest::testing::FixtureTable;

const FixtureTable& site() {
  static const FixtureTable table(
      {
          {"/index.html", "<!doctype html><div id=root></div>"},
          {"/about.html", "<p>about</p>"},
          {"/docs/index.html", "<p>docs</p>"},
          {"/assets/index-a1.js", "export {};"},
          {"/assets/index-c3.css", "body{}"},
          {"/fonts/Inter-Bold.ttf", std::string("\x00\x01\x00\x00", 4) + "glyphs"},
          {"/crown.svg", "<svg/>"},
          {"/a b%.txt", "odd name"},
      },
      {"'sha256-AAAA'", "'sha256-BBBB'"}, {{"/index.html", {"'sha256-PAGE'"}}});
  return table;
}

void check(bool condition) {
  if (!condition) __builtin_trap();
}

std::string header(const manifest::AssetResponse& response, std::string_view name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view policy = manifest::production_content_security_policy();
  // Input that starts with a line feed carries a policy of its own on its first line.
  if (input.starts_with('\n')) {
    input.remove_prefix(1);
    const auto end = input.find('\n');
    policy = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  }

  const std::string key = manifest::request_path_to_key(input);
  check(key.starts_with('/'));
  check(key == "/" || !key.ends_with('/'));
  check(key.find("//") == std::string::npos);

  const auto response = manifest::serve_asset(site().table(), policy, "app://localhost", input);
  check(response.status == 200);  // the page is there, so every request has an answer
  check(header(response, "Content-Type") == response.content_type && !response.content_type.empty());
  check(header(response, "Access-Control-Allow-Origin") == "app://localhost");
  const std::string csp = header(response, "Content-Security-Policy");
  const bool page = response.content_type == "text/html";
  check(page == !csp.empty());
  if (page) check(csp.find("'sha256-BBBB'") != std::string::npos);
  return 0;
}

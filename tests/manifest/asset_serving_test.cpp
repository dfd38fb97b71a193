/*
 * Checks how a request becomes an answer: request_path_to_key turns the path into a key,
 * serve_asset looks for a file under it and falls back to the page, and content_type_for names the
 * type from the content and the key. One fixture table serves the main list of cases; the tests of
 * a policy without script-src and of a missing page build small tables of their own. Pages must
 * carry a policy with their script hashes added, other files none.
 */
#include "manifest/asset_serving.hpp"

#include <gtest/gtest.h>

#include <string>

#include "fixture_table.hpp"
#include "manifest/content_security_policy.hpp"

namespace manifest {
namespace {

using testing::FixtureTable;
using testing::text_of;

constexpr std::string_view ORIGIN = "app://localhost";
const std::string PAGE = "<!doctype html><html><head><script type=\"module\" src=\"/assets/index-a1.js\"></script>"
                         "</head><body><div id=\"root\"></div></body></html>";
// The length is given because the text starts with a NUL; built from the bare literal, the string
// would be empty.
const std::string TTF = std::string("\x00\x01\x00\x00\x00\x0c", 6) + "glyphs";
const std::string PNG = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";

// Built once, on first use. The first list of hashes goes to every page, the map only to the page
// it names. "/about.html" has an empty entry and "/docs/index.html" has none, and both must get
// the same policy.
const FixtureTable& site() {
  static const FixtureTable table(
      {
          {"/index.html", PAGE},
          {"/about.html", "<p>about</p>"},
          {"/docs/index.html", "<p>docs</p>"},
          {"/assets/index-a1.js", "import './chunk-b2.js';"},
          {"/assets/chunk-b2.js", "export {};"},
          {"/assets/index-c3.css", "body{margin:0}"},
          {"/fonts/Inter-Bold.ttf", TTF},
          {"/crown.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"},
          {"/icon.png", PNG},
      },
      {"'sha256-AAAA'", "'sha256-BBBB'"}, {{"/index.html", {"'sha256-PAGE'"}}, {"/about.html", {}}});
  return table;
}

std::string header(const AssetResponse& response, std::string_view name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  // A marker instead of an empty text, so that an absent header is not taken for one with an empty
  // value.
  return "<none>";
}

// The production policy with script-src replaced by `script_src`.
std::string policy_with_script_src(std::string_view script_src) {
  std::string policy(production_content_security_policy());
  const std::string configured = "script-src 'self';";
  // The search includes the ";" to match the whole directive, but one character less is replaced,
  // so the ";" stays. If the production policy lacks this exact text, find gives npos and replace
  // throws, which fails the test.
  return policy.replace(policy.find(configured), configured.size() - 1, script_src);
}

TEST(ServeAsset, AnswersEveryRequestFromTheTable) {
  struct Case {
    std::string request;
    std::string body;
    std::string type;
    std::string policy;  // "<none>" when the answer carries no policy
  };
  const std::string none = "<none>";
  // The order counts, as the policies are compared as text: 'self', the table's hashes, then the
  // page's own.
  const std::string page_policy = policy_with_script_src("script-src 'self' 'sha256-AAAA' 'sha256-BBBB' 'sha256-PAGE'");
  const std::string other_page_policy = policy_with_script_src("script-src 'self' 'sha256-AAAA' 'sha256-BBBB'");
  const std::string css = "body{margin:0}";
  const Case cases[] = {
      {"/", PAGE, "text/html", page_policy},
      {"", PAGE, "text/html", page_policy},
      {"/index.html", PAGE, "text/html", page_policy},
      {"/?q=1#top", PAGE, "text/html", page_policy},
      // Routes of the web UI are no files: the page answers.
      {"/chat/42", PAGE, "text/html", page_policy},
      {"/chat/42/?message=7", PAGE, "text/html", page_policy},
      // Keys are case-sensitive: no file, so the page.
      {"/Index.html", PAGE, "text/html", page_policy},
      {"/assets/INDEX-C3.CSS", PAGE, "text/html", page_policy},
      // The query and fragment are not part of the path.
      {"/assets/index-c3.css?v=3", css, "text/css", none},
      {"/assets/index-c3.css#x?y", css, "text/css", none},
      {"/assets/index-a1.js", "import './chunk-b2.js';", "text/javascript", none},
      {"/fonts/Inter-Bold.ttf", TTF, "application/font-sfnt", none},
      {"/crown.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "image/svg+xml", none},
      {"/icon.png", PNG, "image/png", none},
      // Escapes are decoded; broken ones stay as written and match nothing.
      {"/assets%2Findex-c3.css", css, "text/css", none},
      {"/%61ssets/index-c3.css", css, "text/css", none},
      {"/crown.svg%", PAGE, "text/html", page_policy},
      {"/%zz/%4", PAGE, "text/html", page_policy},
      {"/crown%2esvg%00", PAGE, "text/html", page_policy},
      // "." and ".." are kept in the key, so they reach no file.
      {"/assets/./index-c3.css", PAGE, "text/html", page_policy},
      {"/assets/../crown.svg", PAGE, "text/html", page_policy},
      {"/fonts/%2e%2e/crown.svg", PAGE, "text/html", page_policy},
      // The path + ".html", then the path + "/index.html".
      {"/about", "<p>about</p>", "text/html", other_page_policy},
      {"/docs", "<p>docs</p>", "text/html", other_page_policy},
      {"/docs/", "<p>docs</p>", "text/html", other_page_policy},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("request \"" + c.request + "\"");
    const auto response = serve_asset(site().table(), production_content_security_policy(), ORIGIN, c.request);
    // A miss is answered with the page and 200 as well, so only the body, type and policy tell it
    // from a hit.
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(text_of(response.body), c.body);
    EXPECT_EQ(response.content_type, c.type);
    EXPECT_EQ(header(response, "Content-Type"), c.type);
    EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), ORIGIN);
    EXPECT_EQ(header(response, "Content-Security-Policy"), c.policy);
  }
}

TEST(ServeAsset, PolicyKeepsAConfiguredPolicyAndAddsTheHashesToScriptSrc) {
  const FixtureTable table({{"/index.html", "<p></p>"}}, {"'sha256-AAAA'"});
  const std::string configured = "default-src 'self'; connect-src 'self' ws://127.0.0.1:8788; object-src 'none'";
  const auto response = serve_asset(table.table(), configured, ORIGIN, "/");
  // The directive is added at the end and the rest stays as configured. It has to repeat 'self',
  // because a browser that finds script-src no longer applies default-src to scripts.
  EXPECT_EQ(header(response, "Content-Security-Policy"), configured + "; script-src 'self' 'sha256-AAAA'");
}

TEST(ServeAsset, WithoutThePageEveryMissAnswers500) {
  // With no "/index.html" there is nothing to fall back to, so even a route such as "/chat/1"
  // becomes an error.
  const FixtureTable table({{"/crown.svg", "<svg/>"}});
  for (const char* request : {"/", "/chat/1", "/index.html"}) {
    const auto response = serve_asset(table.table(), production_content_security_policy(), ORIGIN, request);
    EXPECT_EQ(response.status, 500) << request;
    EXPECT_TRUE(response.content_type.starts_with("text/plain")) << request;
    EXPECT_EQ(header(response, "Content-Type"), response.content_type);
    EXPECT_FALSE(response.body.empty());
  }
  // The missing page matters only to misses: a file that is in the table is still served.
  EXPECT_EQ(serve_asset(table.table(), "", ORIGIN, "/crown.svg").status, 200);
}

TEST(RequestPathToKey, FollowsTheKeyRules) {
  // Only the text of the request counts here; no table is asked whether the key exists. "/"
  // becomes the index page but "/%2F" ends as "/": a slash that comes out of an escape does not
  // select the index. In "/a#b?c" the cut is at the "#", the first of the two marks.
  const std::pair<const char*, const char*> cases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/?x", "/index.html"},
      {"/a/b/", "/a/b"},
      {"/a/b//", "/a/b"},       // only one trailing "/" is dropped; empty components vanish
      {"/a//b", "/a/b"},
      {"/a/./b/../c", "/a/./b/../c"},
      {"/a%20b", "/a b"},
      {"/%2F", "/"},
      {"/50%", "/50%"},
      {"/%G1%1", "/%G1%1"},
      {"/a#b?c", "/a"},
  };
  for (const auto& [request, key] : cases) EXPECT_EQ(request_path_to_key(request), key) << request;
}

TEST(ContentType, SignatureFirstThenExtension) {
  // Takes a view with its length, so the NUL bytes inside the font and WebP samples are copied
  // too.
  const auto bytes = [](std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
  };
  // "/x.bin" shows the signature winning over the extension, and "/picture" that none is needed.
  // Extensions match in any case ("/A.CSS"), unlike keys. In "/dir.d/file" the dot belongs to the
  // folder, so there is no extension, and plain text without one gets the general binary type.
  const std::tuple<const char*, std::string, const char*> cases[] = {
      {"/x.bin", TTF, "application/font-sfnt"},
      {"/picture", PNG, "image/png"},
      {"/font.woff2", "wOF2....", "font/woff2"},
      {"/a.webp", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "image/webp"},
      // Text that happens to begin like a binary format keeps its extension's type.
      {"/data.json", "true", "application/json"},
      {"/A.CSS", "a{}", "text/css"},
      {"/module.mjs", "export {}", "text/javascript"},
      {"/no-extension", "plain", "application/octet-stream"},
      {"/dir.d/file", "plain", "application/octet-stream"},
  };
  for (const auto& [key, content, type] : cases) EXPECT_EQ(content_type_for(key, bytes(content)), type) << key;
}

}  // namespace
}  // namespace manifest

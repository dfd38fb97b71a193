/*
 * Runs the table generator over small folders made on disk and compares the result with what was
 * written. Most checks share dist_files(): a test writes that map into a TempFolder, passes the
 * folder to generate() and holds the table against the same map or against fixed digests.
 * inline_scripts() is tried alone on short HTML texts. Two folders with equal files must also emit
 * equal source, and a folder that does not exist must give an error.
 */
#include "manifest/tools/asset_table_generator.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "manifest/asset_table.hpp"

namespace manifest::generator {
namespace {

namespace fs = std::filesystem;

constexpr const char* HASH_OF_ABC = "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='";
constexpr const char* HASH_OF_NOTHING = "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='";
constexpr const char* HASH_OF_INLINE = "'sha256-2gZLeoxUVSajIWBplktjJ4sTg7NOgYkVyS8E2A1KJls='";  // console.log("inline")

class TempFolder {
 public:
  // A fresh private folder: only what this test made is ever removed.
  TempFolder() {
    // mkdtemp replaces the X's in place, so the pattern has to be a writable string and holds the
    // real folder name afterwards.
    std::string pattern = (fs::temp_directory_path() / "bm-generator-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~TempFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }
  void write(const std::string& relative, const std::string& bytes) const {
    // The relative path must not start with a slash: operator/ would then drop path_ and write
    // outside the temporary folder.
    const fs::path file = path_ / relative;
    fs::create_directories(file.parent_path());
    // The unnamed stream closes at the end of this statement, so the bytes are on disk before the
    // generator reads them.
    std::ofstream(file, std::ios::binary) << bytes;
  }

 private:
  fs::path path_;
};

// The fixed seed gives the same bytes on every call. Arithmetic wraps at 32 bits, and the top byte
// is taken because the low bits of such a generator repeat after short periods.
std::string noise(std::size_t size) {
  std::string out(size, '\0');
  std::uint32_t state = 12345;
  for (auto& c : out) {
    state = state * 1664525u + 1013904223u;
    c = static_cast<char>(state >> 24);
  }
  return out;
}

const std::map<std::string, std::string>& dist_files() {
  // index.html gathers the hard cases: a script inside a comment, one with src, an upper-case tag,
  // an empty script, and a quoted ">" that must not end the tag. Its last script has the same text
  // as app.js, so both yield HASH_OF_ABC.
  static const std::map<std::string, std::string> files = {
      {"index.html",
       "<!doctype html><head><!-- <script>commented()</script> -->"
       "<script type=\"module\" crossorigin src=\"/assets/app.js\"></script>"
       "<SCRIPT>console.log(\"inline\")</SCRIPT><script></script><script data-x='a>b' >abc</script>"
       "</head><body><div id=\"root\"></div></body>"},
      {"assets/app.js", "abc"},
      {"assets/empty.mjs", ""},
      {"assets/style.css", "body{margin:0}"},
      {"fonts/Inter-Bold.ttf", noise(70 * 1024)},
      {"nested/deeper/page.html", "<p>no scripts</p>"},
      {"a b.txt", "spaced"},
  };
  return files;
}

// EXPECT is used because a fatal ASSERT cannot return from a function with a result; callers must
// test the optional before they dereference it.
std::optional<GeneratedTable> generate(const TempFolder& folder) {
  std::string error;
  auto table = generate_table(folder.path(), DEFAULT_QUALITY, error);
  EXPECT_TRUE(table) << error;
  return table;
}

TEST(AssetTableGenerator, EveryFileComesBackByteForByte) {
  TempFolder dist;
  for (const auto& [path, bytes] : dist_files()) dist.write(path, bytes);
  const auto table = generate(dist);
  ASSERT_TRUE(table);

  std::vector<std::string> keys;
  for (const auto& file : table->files) keys.push_back(file.key);
  // Keys come in byte order: after "/a", the space (0x20) sorts before the "s" of "/assets".
  EXPECT_EQ(keys, (std::vector<std::string>{"/a b.txt", "/assets/app.js", "/assets/empty.mjs", "/assets/style.css",
                                            "/fonts/Inter-Bold.ttf", "/index.html", "/nested/deeper/page.html"}));
  for (const auto& file : table->files) {
    const std::string& original = dist_files().at(file.key.substr(1));
    const auto back = brotli_decompress(file.brotli);
    ASSERT_TRUE(back) << file.key;
    EXPECT_EQ(std::string(back->begin(), back->end()), original) << file.key;
    EXPECT_EQ(file.size, original.size()) << file.key;
    // The stream header names the window: "1" then 5 (22 - 17) in the next three bits.
    EXPECT_EQ(file.brotli.at(0) & 0x0f, 0x0b) << file.key;
  }
}

TEST(AssetTableGenerator, HashesAreSha256OfScriptsAndInlineScripts) {
  TempFolder dist;
  for (const auto& [path, bytes] : dist_files()) dist.write(path, bytes);
  const auto table = generate(dist);
  ASSERT_TRUE(table);
  // Sorted as text: "'sha256-4..." before "'sha256-u...".
  EXPECT_EQ(table->script_hashes, (std::vector<std::string>{HASH_OF_NOTHING, HASH_OF_ABC}));
  using Pages = std::vector<std::pair<std::string, std::vector<std::string>>>;
  // The empty inline script adds no entry, while the "abc" script is listed for its page although
  // script_hashes already holds the same digest.
  EXPECT_EQ(table->page_hashes, (Pages{{"/index.html", {HASH_OF_INLINE, HASH_OF_ABC}}, {"/nested/deeper/page.html", {}}}));
}

TEST(AssetTableGenerator, InlineScriptsOfAPage) {
  using List = std::vector<std::string>;
  // An unclosed script runs to the end of the text, but a tag that itself never ends yields
  // nothing, and neither does an empty body.
  const std::pair<const char*, List> cases[] = {
      {"<script>a</script><script src=x.js>ignored</script><script>b</script>", {"a", "b"}},
      {"<script type=module>\n  run();\n</script>", {"\n  run();\n"}},
      {"<script SRC='x.js'></script><script async>c</script>", {"c"}},
      {"<script title=\"src\">d</script>", {"d"}},  // a value that reads "src" is no src attribute
      {"<!-- <script>e</script> --><script>f</script>", {"f"}},
      {"<scripts>g</scripts><script/>", {}},
      {"<script>never closed", {"never closed"}},
      {"<script", {}},
      {"<p>no script</p>", {}},
  };
  for (const auto& [html, expected] : cases) EXPECT_EQ(inline_scripts(html), expected) << html;
}

TEST(AssetTableGenerator, SameFilesGiveTheSameSource) {
  TempFolder first, second;
  for (const auto& [path, bytes] : dist_files()) first.write(path, bytes);
  // The second folder is written in the opposite order.
  for (auto it = dist_files().rbegin(); it != dist_files().rend(); ++it) second.write(it->first, it->second);
  const auto a = generate(first), b = generate(second);
  ASSERT_TRUE(a && b);
  const std::string source = emit_source(*a);
  EXPECT_EQ(source, emit_source(*b));
  EXPECT_EQ(source, emit_source(*generate(first)));
  // The two folders have different random names, so a path leaking into the source would also
  // break the comparison above.
  EXPECT_EQ(source.find(first.path().string()), std::string::npos) << "no build-machine path in the source";
}

TEST(AssetTableGenerator, AFolderThatIsNotThereFails) {
  std::string error;
  EXPECT_FALSE(generate_table("/nonexistent/dist", DEFAULT_QUALITY, error));
  EXPECT_NE(error.find("/nonexistent/dist"), std::string::npos);
}

}  // namespace
}  // namespace manifest::generator

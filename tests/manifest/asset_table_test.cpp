/*
 * Checks lookup, listing, decompression and script hashes on tables built in memory. FixtureTable
 * sorts the given files by path and compresses them, and its table() returns views into the
 * fixture's own storage, so the fixture must outlive the table. load_asset() finds an entry and
 * gives back its decoded bytes.
 */
#include "manifest/asset_table.hpp"

#include <gtest/gtest.h>

#include "fixture_table.hpp"

namespace manifest {
namespace {

using testing::brotli;
using testing::FixtureTable;
using testing::text_of;

TEST(LoadAsset, FindsOnlyTheExactKey) {
  const FixtureTable fixture({{"/a.js", "a"}, {"/b/c.css", "c"}, {"/index.html", "page"}, {"/z", ""}});
  const auto table = fixture.table();
  EXPECT_EQ(text_of(*load_asset(table, "/index.html")), "page");
  EXPECT_EQ(text_of(*load_asset(table, "/b/c.css")), "c");
  EXPECT_EQ(load_asset(table, "/z")->size(), 0u) << "an empty file is a file";
  // Near misses: other case, a missing or extra slash, a cut name, a folder, and the empty key.
  for (const char* key : {"/Index.html", "index.html", "/index.html/", "/index.htm", "/b", "/b/", "", "/"}) {
    EXPECT_FALSE(load_asset(table, key)) << key;
  }
  EXPECT_FALSE(load_asset(AssetTable{}, "/index.html"));
}

TEST(LoadAsset, ListsTheEntriesInTableOrder) {
  const FixtureTable fixture({{"/b", "2"}, {"/a", "1"}});
  const auto listing = list_assets(fixture.table());
  ASSERT_EQ(listing.size(), 2u);
  EXPECT_EQ(listing[0].path, "/a");
  EXPECT_EQ(listing[1].path, "/b");
}

TEST(BrotliDecompress, WholeStreamOrNothing) {
  std::string big(300 * 1024, '\0');
  // Values run from 0 to 250 and the pattern repeats every 251 bytes: i = 1 gives 7919 % 251 =
  // 138, i = 2 gives 25.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) % 251);
  const auto stream = brotli(big);
  EXPECT_EQ(text_of(*brotli_decompress(stream)), big);

  auto truncated = stream;
  truncated.resize(stream.size() / 2);
  EXPECT_FALSE(brotli_decompress(truncated));
  auto trailing = stream;
  trailing.push_back(0);
  EXPECT_FALSE(brotli_decompress(trailing)) << "bytes after the stream's end";
  EXPECT_FALSE(brotli_decompress({}));
  // The limit is inclusive: 307199 refuses this stream, 307200 accepts it.
  EXPECT_FALSE(brotli_decompress(stream, big.size() - 1)) << "larger than the limit";
  EXPECT_TRUE(brotli_decompress(stream, big.size()));
}

TEST(PageScriptHashes, ScriptHashesThenThePagesOwn) {
  const FixtureTable fixture({{"/index.html", ""}, {"/other.html", ""}}, {"'sha256-A'", "'sha256-B'"},
                             {{"/index.html", {"'sha256-P'"}}, {"/other.html", {}}});
  using List = std::vector<std::string_view>;
  EXPECT_EQ(page_script_hashes(fixture.table(), "/index.html"), (List{"'sha256-A'", "'sha256-B'", "'sha256-P'"}));
  EXPECT_EQ(page_script_hashes(fixture.table(), "/other.html"), (List{"'sha256-A'", "'sha256-B'"}));
  // A page without an entry still gets the shared script hashes.
  EXPECT_EQ(page_script_hashes(fixture.table(), "/missing.html"), (List{"'sha256-A'", "'sha256-B'"}));
}

}  // namespace
}  // namespace manifest

#include "manifest/prefetched_assets.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "fixture_table.hpp"

namespace manifest {
namespace {

using testing::FixtureTable;

const std::string BIG(300000, 'x');  // long enough that requests meet it being decoded

const FixtureTable& files() {
  static const FixtureTable table({
      {"/index.html", "<p>page</p>"},
      {"/assets/index-a1.js", BIG},
      {"/fonts/Inter-Bold.ttf", std::string("\x00\x01\x00\x00glyphs", 10)},
  });
  return table;
}

std::string text(const std::optional<std::vector<std::uint8_t>>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : "<none>";
}

// Whether a request comes while the file is decoded ahead, after, or after the decoded
// copies were let go, it gets the file whole, each time it asks.
TEST(PrefetchedAssets, EveryRequestGetsTheWholeFileWhenever) {
  for (const auto keep : {std::chrono::milliseconds(0), std::chrono::milliseconds(60000)}) {
    PrefetchedAssets assets(files().table(), keep);
    std::vector<std::thread> pages;
    std::vector<std::string> got(6);
    for (std::size_t i = 0; i < got.size(); ++i) {
      pages.emplace_back([&, i] { got[i] = text(assets.load(i % 2 ? "/assets/index-a1.js" : "/index.html")); });
    }
    for (auto& page : pages) page.join();
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], i % 2 ? BIG : "<p>page</p>") << i;
    EXPECT_EQ(text(assets.load("/fonts/Inter-Bold.ttf")), std::string("\x00\x01\x00\x00glyphs", 10));
    EXPECT_EQ(text(assets.load("/fonts/Inter-Bold.ttf")), std::string("\x00\x01\x00\x00glyphs", 10));
    EXPECT_EQ(text(assets.load("/missing.js")), "<none>");
    EXPECT_EQ(text(assets.load("/index.htm")), "<none>");
  }
}

// Made and dropped at once, while it decodes and while it keeps: it ends without waiting
// out its keeping time.
TEST(PrefetchedAssets, EndsAtOnce) {
  const auto began = std::chrono::steady_clock::now();
  { PrefetchedAssets assets(files().table(), std::chrono::hours(1)); }
  {
    PrefetchedAssets assets(files().table(), std::chrono::hours(1));
    EXPECT_EQ(text(assets.load("/index.html")), "<p>page</p>");
  }
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
}

}  // namespace
}  // namespace manifest

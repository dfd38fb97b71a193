// The table built into the program holds exactly the files of the built web UI.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "manifest/embedded_assets.hpp"
#include "manifest/tools/asset_table_generator.hpp"

namespace manifest {
namespace {

namespace fs = std::filesystem;

// Compares in both directions: each file on disk must load from the table with equal bytes, and
// the set of table keys must then equal the set of files, so leftovers in the table fail too.
TEST(EmbeddedTable, EqualsTheBuiltWebUi) {
  const fs::path dist = BRINDLEMOOR_DIST;
  const AssetTable& table = embedded_asset_table();
  std::set<std::string> on_disk;
  std::vector<std::string> script_hashes;
  for (const auto& item : fs::recursive_directory_iterator(dist)) {
    if (!item.is_regular_file()) continue;
    // generic_string() uses forward slashes on every platform, giving keys such as
    // "/assets/app.js".
    const std::string key = "/" + item.path().lexically_relative(dist).generic_string();
    on_disk.insert(key);
    std::ifstream in(item.path(), std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto embedded = load_asset(table, key);
    ASSERT_TRUE(embedded) << key << " is not in the table";
    EXPECT_TRUE(*embedded == bytes) << key << " differs";
    const auto extension = item.path().extension();
    if (extension == ".js" || extension == ".mjs") script_hashes.push_back(generator::script_hash(bytes));
  }
  std::set<std::string> in_table;
  for (const auto& entry : list_assets(table)) in_table.insert(std::string(entry.path));
  EXPECT_EQ(in_table, on_disk);
  EXPECT_EQ(in_table.size(), table.files.size()) << "a key appears twice";
  // Directory iteration has no fixed order, so the hashes are sorted before the comparison with
  // the table's list.
  std::sort(script_hashes.begin(), script_hashes.end());
  EXPECT_EQ(std::vector<std::string>(table.script_hashes.begin(), table.script_hashes.end()), script_hashes);
  // Without this, an empty folder and an empty table would pass as equal.
  EXPECT_TRUE(load_asset(table, "/index.html"));
}

}  // namespace
}  // namespace manifest

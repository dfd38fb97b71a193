#pragma once
// A small embedded-file table built at test time, compressed the way the build's
// generator does, with the storage that the table's views point into.
#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "manifest/asset_table.hpp"

namespace manifest::testing {

inline std::vector<std::uint8_t> brotli(std::string_view bytes) {
  std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
  std::vector<std::uint8_t> out(size == 0 ? 16 : size);
  size = out.size();
  if (!BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()),
                             &size, out.data())) {
    throw std::runtime_error("brotli failed");
  }
  out.resize(size);
  return out;
}

class FixtureTable {
 public:
  // Files by path; hashes in the order given (the generator sorts them; a fixture
  // states them already sorted).
  FixtureTable(std::initializer_list<std::pair<std::string, std::string>> files,
               std::vector<std::string> script_hashes = {}, std::map<std::string, std::vector<std::string>> page_hashes = {})
      : hashes_(std::move(script_hashes)), page_source_(std::move(page_hashes)) {
    const std::map<std::string, std::string> sorted(files.begin(), files.end());  // byte order of the paths
    for (const auto& [path, bytes] : sorted) {
      paths_.push_back(path);
      streams_.push_back(brotli(bytes));
    }
    for (std::size_t i = 0; i < paths_.size(); ++i) entries_.push_back({paths_[i], streams_[i]});
    for (const auto& h : hashes_) hash_views_.push_back(h);
    for (const auto& [path, list] : page_source_) {
      auto& views = page_views_.emplace_back();
      for (const auto& h : list) views.push_back(h);
      pages_.push_back({path, views});
    }
  }
  FixtureTable(const FixtureTable&) = delete;
  FixtureTable& operator=(const FixtureTable&) = delete;

  AssetTable table() const { return {entries_, hash_views_, pages_}; }

 private:
  std::deque<std::string> paths_;
  std::deque<std::vector<std::uint8_t>> streams_;
  std::vector<EmbeddedAsset> entries_;
  std::vector<std::string> hashes_;
  std::vector<std::string_view> hash_views_;
  std::map<std::string, std::vector<std::string>> page_source_;
  std::deque<std::vector<std::string_view>> page_views_;
  std::vector<PageHashes> pages_;
};

inline std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace manifest::testing

#pragma once
// The embedded files decoded ahead, on a thread of their own. Decoding the main script and
// the fonts takes the thread that answers the web view over 10 ms while the first page
// loads and draws its text; decoded while the toolkit and the web processes start, they
// are ready by the time the page asks for them.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

#include "manifest/asset_table.hpp"

namespace manifest {

class PrefetchedAssets {
 public:
  // Starts decoding every file of `table`, whose files must outlive this. What nobody has asked
  // for within `keep` is let go: later requests decode on demand, as without it.
  explicit PrefetchedAssets(const AssetTable& table, std::chrono::milliseconds keep = std::chrono::seconds(30));
  ~PrefetchedAssets();  // stops the decoding and waits for it
  PrefetchedAssets(const PrefetchedAssets&) = delete;
  PrefetchedAssets& operator=(const PrefetchedAssets&) = delete;

  // As `load_asset`: the file decoded ahead is handed over once (waiting if it is being
  // decoded right now); any other request decodes here.
  std::optional<std::vector<std::uint8_t>> load(std::string_view key);

 private:
  void decode_all(std::stop_token stop, std::chrono::milliseconds keep);

  const AssetTable table_;  // spans: a copy costs nothing
  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::map<std::string_view, std::optional<std::vector<std::uint8_t>>, std::less<>> ready_;
  std::set<std::string_view, std::less<>> asked_;  // handed over or decoded here: not stored again
  std::string_view decoding_;
  std::jthread worker_;  // last: it starts once the rest is built
};

}  // namespace manifest

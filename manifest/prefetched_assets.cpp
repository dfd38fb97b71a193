/*
 * A worker decodes the table's files one after another while load hands out the results; one mutex
 * guards what is ready, asked for or being decoded, but is not held during decompression.
 */
#include "manifest/prefetched_assets.hpp"

namespace manifest {

PrefetchedAssets::PrefetchedAssets(const AssetTable& table, std::chrono::milliseconds keep)
    : table_(table), worker_([this, keep](std::stop_token stop) { decode_all(stop, keep); }) {}

PrefetchedAssets::~PrefetchedAssets() {
  worker_.request_stop();
  worker_.join();
}

void PrefetchedAssets::decode_all(std::stop_token stop, std::chrono::milliseconds keep) {
  const auto began = std::chrono::steady_clock::now();
  for (const auto& file : list_assets(table_)) {
    {
      std::lock_guard lock(mutex_);
      if (stop.stop_requested()) return;
      if (asked_.contains(file.path)) continue;
      // Marked under the same lock as the check above, so a concurrent load either makes the
      // worker skip the file or waits for it.
      decoding_ = file.path;
    }
    auto bytes = brotli_decompress(file.brotli);
    {
      std::lock_guard lock(mutex_);
      ready_.emplace(file.path, std::move(bytes));
      decoding_ = {};
    }
    changed_.notify_all();
  }
  std::unique_lock lock(mutex_);
  // The predicate is always false, so only a stop or the deadline, counted from the start of
  // decoding, ends this wait.
  changed_.wait_until(lock, stop, began + keep, [] { return false; });
  ready_.clear();
}

std::optional<std::vector<std::uint8_t>> PrefetchedAssets::load(std::string_view key) {
  const EmbeddedAsset* file = find_asset(table_, key);
  if (file == nullptr) return std::nullopt;
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return decoding_ != file->path; });
    // The table's own path, not `key`: the set outlives the caller's text.
    asked_.insert(file->path);
    if (auto node = ready_.extract(file->path)) return std::move(node.mapped());
  }
  return brotli_decompress(file->brotli);
}

}  // namespace manifest

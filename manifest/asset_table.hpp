#pragma once
// The web UI's files, stored in the program as brotli streams and found by exact path.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace manifest {

struct EmbeddedAsset {
  std::string_view path;  // "/" + the file's path in the built web UI, "/"-separated
  std::span<const std::uint8_t> brotli;
};

struct PageHashes {
  std::string_view path;
  std::span<const std::string_view> hashes;  // of the page's own inline scripts
};

struct AssetTable {
  // Sorted by path in byte order (the generator writes them so); lookup relies on it.
  std::span<const EmbeddedAsset> files;
  std::span<const std::string_view> script_hashes;  // "'sha256-<base64>'", sorted as text
  std::span<const PageHashes> page_hashes;
};

// The entry whose path equals `key` byte for byte, or none.
const EmbeddedAsset* find_asset(const AssetTable& table, std::string_view key);

// The bytes of the file whose path equals `key` byte for byte, decompressed in full;
// nothing when there is no such file or its stream does not decode whole.
std::optional<std::vector<std::uint8_t>> load_asset(const AssetTable& table, std::string_view key);

// Every entry with its stored bytes, in the table's own order.
std::span<const EmbeddedAsset> list_assets(const AssetTable& table);

// The script hashes, then the hashes of the inline scripts of the page at `path`.
std::vector<std::string_view> page_script_hashes(const AssetTable& table, std::string_view path);

// One brotli stream decoded whole: nothing when it is damaged, truncated, followed by
// stray bytes, or would grow past `limit` bytes.
std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> stream,
                                                           std::size_t limit = std::size_t{256} << 20);

}  // namespace manifest

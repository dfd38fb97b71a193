/*
 * Looks files up by binary search and unpacks their brotli streams into fresh buffers. load_asset
 * joins the two steps and keeps no decoded copy, so each call pays for the whole decompression.
 * Entries, spans and hash views handed out refer to the table's storage and are valid only as long
 * as that is.
 */
#include "manifest/asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace manifest {
namespace {

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

}  // namespace

std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> stream, std::size_t limit) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> state(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!state) return std::nullopt;
  std::vector<std::uint8_t> out;
  const std::uint8_t* next_in = stream.data();
  std::size_t available_in = stream.size();
  std::size_t produced = 0;
  for (;;) {
    // Decode straight into the result; it grows only when the stream asks for room.
    std::uint8_t* next_out = out.data() + produced;
    // Both output values are worked out anew on each pass, because the resize below may move the
    // buffer.
    std::size_t available_out = out.size() - produced;
    const auto result =
        BrotliDecoderDecompressStream(state.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    produced = out.size() - available_out;
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
      if (out.size() >= limit) return std::nullopt;
      // Starts at 64 KiB on the first request for room, then doubles to 128 KiB, 256 KiB and so
      // on, capped at limit.
      out.resize(std::min(limit, std::max<std::size_t>(out.size() * 2, 64 * 1024)));
      continue;
    }
    // The whole stream is offered at once, so a decoder that wants more input has met a truncated
    // one, and that counts as failure too.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) return std::nullopt;
    out.resize(produced);
    return out;
  }
}

const EmbeddedAsset* find_asset(const AssetTable& table, std::string_view key) {
  const auto it = std::lower_bound(table.files.begin(), table.files.end(), key,
                                   [](const EmbeddedAsset& entry, std::string_view k) { return entry.path < k; });
  // lower_bound gives the first path not less than the key, which may be a different file, so
  // equality is still checked.
  return it == table.files.end() || it->path != key ? nullptr : &*it;
}

std::optional<std::vector<std::uint8_t>> load_asset(const AssetTable& table, std::string_view key) {
  const EmbeddedAsset* file = find_asset(table, key);
  if (file == nullptr) return std::nullopt;
  return brotli_decompress(file->brotli);
}

std::span<const EmbeddedAsset> list_assets(const AssetTable& table) { return table.files; }

std::vector<std::string_view> page_script_hashes(const AssetTable& table, std::string_view path) {
  std::vector<std::string_view> out(table.script_hashes.begin(), table.script_hashes.end());
  for (const auto& page : table.page_hashes) {
    if (page.path == path) out.insert(out.end(), page.hashes.begin(), page.hashes.end());
  }
  return out;
}

}  // namespace manifest

#pragma once
// Turns the built web UI into the program's embedded file table: one verified brotli
// stream per file, the hashes of the scripts the page may run, and deterministic C++
// source holding both. Runs on the build machine only.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace manifest::generator {

// Every stream of the table uses a 22-bit window.
inline constexpr int BROTLI_WINDOW_BITS = 22;
inline constexpr int DEFAULT_QUALITY = 11;

struct GeneratedFile {
  std::string key;  // "/" + the path relative to the folder, "/"-separated
  std::size_t size = 0;
  std::vector<std::uint8_t> brotli;
};

struct GeneratedTable {
  std::vector<GeneratedFile> files;  // sorted by key in byte order
  std::vector<std::string> script_hashes;  // of the .js and .mjs files, sorted as text
  std::vector<std::pair<std::string, std::vector<std::string>>> page_hashes;  // by page key, sorted
};

// "'sha256-" + Base64 (standard, padded) of the SHA-256 of `bytes` + "'".
std::string script_hash(std::span<const std::uint8_t> bytes);

// The text of each non-empty inline script element of a page, in order: elements with a
// src attribute and anything inside comments are left out.
std::vector<std::string> inline_scripts(std::string_view html);

// `bytes` compressed with the table's window, then decompressed again and compared;
// nothing when the stream does not give the same bytes back.
std::optional<std::vector<std::uint8_t>> compress_verified(std::span<const std::uint8_t> bytes, int quality);

// The table of every regular file under `folder`; nothing, with `error` set, when the
// folder cannot be read or a file fails.
std::optional<GeneratedTable> generate_table(const std::filesystem::path& folder, int quality, std::string& error);

// The C++ source that defines manifest::embedded_asset_table(). The same table always
// gives the same text.
std::string emit_source(const GeneratedTable& table);

}  // namespace manifest::generator

#pragma once
// Whole-file writes that never leave a half-written file behind.
#include <filesystem>
#include <span>
#include <string_view>

#include "platform/result.hpp"

namespace platform {

// Writes to a temporary file beside the target, flushes it, then renames it over the target.
Result<void> write_file_atomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view text);

// Reads a whole regular file; fails on a directory, a missing file or a read error.
Result<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes);

}  // namespace platform

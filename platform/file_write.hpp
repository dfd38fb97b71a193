#pragma once
// Whole-file writes that never leave a half-written file behind, and whole-file reads
// that never wait on what is not a file.
#include <filesystem>
#include <span>
#include <string_view>

#include "platform/result.hpp"

namespace platform {

// Whose file it is decides what a symbolic link in its place means.
//   Program: a file the program alone keeps (in its application folder). A link there is
//            not the program's: reading refuses it, writing puts a private file in its place.
//   Member:  a file of the member's that the program edits (mimeapps.list, the desktop
//            entries in the member's own folders). Such files are often links into a folder
//            the member keeps elsewhere (dotfiles): reading follows the link, and writing
//            replaces the file it points to, in that file's own folder, with its mode kept.
enum class FileOf { Program, Member };

// Writes to a temporary file beside the target, flushes it, then renames it over the target.
// A new file is private to the user. A member's file that exists but is not a regular file
// is left alone and the write fails.
Result<void> write_file_atomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                   FileOf whose = FileOf::Program);
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view text,
                                   FileOf whose = FileOf::Program);

// Reads a whole regular file; fails on a directory, a FIFO, a device, a missing file, a
// read error or more than `max_bytes`, and never waits for a writer to appear.
Result<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes, FileOf whose);

}  // namespace platform

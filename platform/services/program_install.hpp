#pragma once
// Replacing the installed program file with a new build, so that a failure at any
// point leaves the old program whole and runnable: the new build is written to a file
// beside it, given the old file's permissions, flushed, and only then renamed over it.
#include <filesystem>
#include <span>
#include <cstdint>

#include "platform/result.hpp"

namespace platform {

Result<void> install_program(const std::filesystem::path& program, std::span<const std::uint8_t> build);

}  // namespace platform

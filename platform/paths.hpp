#pragma once
// Where the program keeps its files for the current user.
#include <filesystem>
#include <string_view>

#include "platform/result.hpp"

namespace platform {

// $XDG_CONFIG_HOME, else ~/.config.
Result<std::filesystem::path> config_home();
// $XDG_DATA_HOME, else ~/.local/share.
Result<std::filesystem::path> data_home();
// $XDG_CACHE_HOME, else ~/.cache.
Result<std::filesystem::path> cache_home();

// The configuration folder joined with the program's identifier.
Result<std::filesystem::path> user_app_dir(std::string_view identifier);

// Creates the directory with its missing parents; a new last component is private to the user.
Result<void> create_private_dirs(const std::filesystem::path& dir);

}  // namespace platform

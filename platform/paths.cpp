/*
 * Finds the user's base directories from the environment, with the home directory as fallback, and
 * creates directories closed to other users. Finding a path does not create it; callers pass the
 * result to create_private_dirs when they need it to exist.
 */
#include "platform/paths.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace platform {
namespace {

// HOME goes before the password database, so a user can redirect it; a relative or empty value is
// skipped in both.
Result<std::filesystem::path> home_dir() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    return std::filesystem::path(home);
  }
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr && pw->pw_dir[0] == '/') {
    return std::filesystem::path(pw->pw_dir);
  }
  return failure("no home directory for this user");
}

// XDG base directories must be absolute; a relative value is ignored as the standard says.
Result<std::filesystem::path> xdg_dir(const char* variable, const char* fallback_below_home) {
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') {
    return std::filesystem::path(value);
  }
  // With XDG_CACHE_HOME unset or empty and HOME=/home/u, this gives /home/u/.cache.
  auto home = home_dir();
  if (!home) return home.error();
  return *home / fallback_below_home;
}

}  // namespace

Result<std::filesystem::path> config_home() { return xdg_dir("XDG_CONFIG_HOME", ".config"); }
Result<std::filesystem::path> data_home() { return xdg_dir("XDG_DATA_HOME", ".local/share"); }
Result<std::filesystem::path> cache_home() { return xdg_dir("XDG_CACHE_HOME", ".cache"); }

Result<std::filesystem::path> user_app_dir(std::string_view identifier) {
  auto base = config_home();
  if (!base) return base.error();
  return *base / std::filesystem::path(identifier);
}

Result<void> create_private_dirs(const std::filesystem::path& dir) {
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return success();
  if (dir.has_parent_path()) {
    // Parents get the default mode; only the last directory is made with 0700.
    std::filesystem::create_directories(dir.parent_path(), ec);
    if (ec) return failure("cannot create " + dir.parent_path().string() + ": " + ec.message());
  }
  // EEXIST is no error yet, as another process may have just made the directory; the check below
  // rejects a plain file of that name.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return failure("cannot create " + dir.string() + ": " + std::generic_category().message(errno));
  }
  if (!std::filesystem::is_directory(dir, ec)) return failure(dir.string() + " is not a directory");
  return success();
}

}  // namespace platform

/*
 * Remembers which paths were chosen along with the device and inode of their folder and file, and
 * writes to them through a temporary file. admit() must come first; begin_write() compares the
 * disk with the remembered identities and returns a PendingWrite that owns both descriptors.
 * Appending fills the temporary file, and commit() renames it and reports the new inode back
 * through written(). The mutex guards only the map, so no file operation on a target happens under
 * it. A PickedPaths must outlive the writes it started.
 */
#include "platform/services/picked_paths.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace platform {
namespace {

std::string errno_text() { return std::strerror(errno); }

FileIdentity identity_of(const struct stat& st) { return {st.st_dev, st.st_ino}; }

bool has_dot_dot(const std::string& path) {
  // Compares whole path components, so a name such as "a..b" passes while "/a/../b" does not.
  for (const auto& part : std::filesystem::path(path)) {
    if (part == "..") return true;
  }
  return false;
}

std::string random_suffix() {
  // One engine per thread, so concurrent writes need no lock here. Uniqueness comes from O_EXCL in
  // begin_write(), not from these characters.
  static thread_local std::mt19937_64 engine{std::random_device{}()};
  static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string suffix;
  for (int i = 0; i < 12; ++i) suffix += digits[engine() % 36];
  return suffix;
}

Error refused(const std::string& path, const std::string& why) {
  return failure("Not allowed to write " + path + ": " + why + "; nothing was written");
}

}  // namespace

PendingWrite::PendingWrite(PickedPaths& owner, std::string path, int dir_fd, std::string name, std::string temp_name,
                           int fd)
    : owner_(owner),
      path_(std::move(path)),
      dir_fd_(dir_fd),
      name_(std::move(name)),
      temp_name_(std::move(temp_name)),
      fd_(fd) {}

PendingWrite::~PendingWrite() {
  if (fd_ >= 0) ::close(fd_);
  // Removes the temporary file unless the rename took place. The folder descriptor is closed last
  // because unlinkat() resolves the name against it.
  if (!done_) ::unlinkat(dir_fd_, temp_name_.c_str(), 0);
  ::close(dir_fd_);
}

Result<void> PendingWrite::append(std::span<const std::uint8_t> bytes) {
  if (done_ || fd_ < 0) return failure("the file " + path_ + " is closed");
  const std::uint8_t* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    // write() may take only part of the data: of 10000 bytes it might accept 4096, and the loop
    // goes on with the remaining 5904. An interrupted call is repeated.
    const ssize_t n = ::write(fd_, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failure("cannot write " + path_ + ": " + errno_text());
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return success();
}

Result<void> PendingWrite::commit() {
  if (done_ || fd_ < 0) return failure("the file " + path_ + " is closed");
  struct stat st {};
  // The data reaches the disk before the rename, so a crash cannot leave the target's name on
  // contents not yet written. The identity is read while the descriptor is still open; a rename
  // keeps the inode, so it stays valid for the target.
  if (::fsync(fd_) != 0 || ::fstat(fd_, &st) != 0) return failure("cannot write " + path_ + ": " + errno_text());
  const int closed = ::close(fd_);
  // Cleared even when close() failed, so the destructor does not close the number again after
  // another thread may have received it.
  fd_ = -1;
  if (closed != 0) return failure("cannot write " + path_ + ": " + errno_text());
  // rename never follows a link at the target's name: whatever sits there is replaced.
  if (::renameat(dir_fd_, temp_name_.c_str(), dir_fd_, name_.c_str()) != 0) {
    return failure("cannot replace " + path_ + ": " + errno_text());
  }
  done_ = true;
  (void)::fsync(dir_fd_);
  // The target now has a new inode. Without this update, the next begin_write() would take our own
  // file for one put in its place.
  owner_.written(path_, identity_of(st));
  return success();
}

Result<void> PickedPaths::admit(const std::string& path) {
  const std::filesystem::path p(path);
  if (!p.is_absolute() || has_dot_dot(path) || !p.has_filename()) return failure("the chosen path is not usable: " + path);
  struct stat folder {};
  // stat() follows a link to the folder and records the folder behind it, while lstat() below
  // looks at the file's own entry, so a link there is refused as not a file.
  if (::stat(p.parent_path().c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
    return failure("the chosen folder cannot be found: " + p.parent_path().string());
  }
  // `file` stays empty when nothing exists at the path yet; begin_write() then has no file
  // identity to compare.
  Picked picked{identity_of(folder), std::nullopt};
  struct stat file {};
  if (::lstat(path.c_str(), &file) == 0) {
    if (!S_ISREG(file.st_mode)) return failure("the chosen path is not a file: " + path);
    picked.file = identity_of(file);
  }
  std::lock_guard lock(mutex_);
  // The key is the exact text: "/a/b" and "/a//b" are different entries. Choosing a path again
  // replaces its old identities.
  picked_[path] = picked;
  return success();
}

void PickedPaths::written(const std::string& path, FileIdentity identity) {
  std::lock_guard lock(mutex_);
  if (auto it = picked_.find(path); it != picked_.end()) it->second.file = identity;
}

Result<std::unique_ptr<PendingWrite>> PickedPaths::begin_write(const std::string& path) {
  const std::filesystem::path p(path);
  if (!p.is_absolute()) return refused(path, "a relative path");
  if (has_dot_dot(path)) return refused(path, "a path through \"..\"");
  Picked picked;
  {
    std::lock_guard lock(mutex_);
    auto it = picked_.find(path);
    if (it == picked_.end()) return refused(path, "it was not chosen in the save dialog");
    // Copied so that the lock can be released before the disk is touched.
    picked = it->second;
  }
  const int dir_fd = ::open(p.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return failure("cannot open the folder of " + path + ": " + errno_text());
  // From here the folder is held open, so the checks below and the write see the same one.
  auto close_dir = [&](Error error) {
    ::close(dir_fd);
    return error;
  };
  struct stat folder {};
  if (::fstat(dir_fd, &folder) != 0 || identity_of(folder) != picked.folder) {
    return close_dir(refused(path, "its folder was replaced since it was chosen"));
  }
  const std::string name = p.filename().string();
  struct stat file {};
  mode_t mode = 0666;
  // Looks the name up in the open folder rather than by full path, so a folder swapped in
  // meanwhile has no effect.
  if (::fstatat(dir_fd, name.c_str(), &file, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(file.st_mode)) return close_dir(refused(path, "a symbolic link was put in its place"));
    if (!S_ISREG(file.st_mode)) return close_dir(refused(path, "it is not a file"));
    if (picked.file && *picked.file != identity_of(file)) {
      return close_dir(refused(path, "another file was put in its place"));
    }
    // Keeps the permission bits only: a regular file's 0100644 becomes 0644.
    mode = file.st_mode & 0777;
  } else if (errno != ENOENT) {
    return close_dir(failure("cannot look at " + path + ": " + errno_text()));
  }
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string temp = "." + name + "." + random_suffix();
    // O_EXCL makes the call fail if the name exists, even as a link. Only that case is worth
    // another suffix; other errors end the loop at once.
    const int fd = ::openat(dir_fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
      // An existing file keeps its permissions; a new one gets the usual ones.
      if (mode != 0666) (void)::fchmod(fd, mode);
      return std::unique_ptr<PendingWrite>(new PendingWrite(*this, path, dir_fd, name, std::move(temp), fd));
    }
    if (errno != EEXIST) break;
  }
  return close_dir(failure("cannot create a file beside " + path + ": " + errno_text()));
}

Result<void> PickedPaths::write_file(const std::string& path, std::span<const std::uint8_t> bytes) {
  auto pending = begin_write(path);
  if (!pending) return pending.error();
  // Returning before commit() destroys the pending write, which removes the partly filled
  // temporary file and leaves the target untouched.
  if (auto appended = (*pending)->append(bytes); !appended) return appended;
  return (*pending)->commit();
}

}  // namespace platform

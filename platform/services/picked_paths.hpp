#pragma once
// The files the member chose in the save dialog during this run: the only paths the
// file service writes. A path is written only as it was chosen (absolute, no ".."),
// only into the same folder that was chosen (not one swapped in under its name since),
// and never through a symbolic link put in place of the file. Every write goes to a
// new file beside the target first and is renamed over it, so it is whole or absent.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "platform/result.hpp"

namespace platform {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// A new file beside a chosen target, written in pieces and renamed over the target
// when committed. Dropped uncommitted, it is removed and the target stays as it was.
class PickedPaths;

class PendingWrite {
 public:
  PendingWrite(const PendingWrite&) = delete;
  PendingWrite& operator=(const PendingWrite&) = delete;
  ~PendingWrite();
  Result<void> append(std::span<const std::uint8_t> bytes);
  // Flushes the new file and puts it in place.
  Result<void> commit();
  const std::string& path() const { return path_; }

 private:
  friend class PickedPaths;
  PendingWrite(PickedPaths& owner, std::string path, int dir_fd, std::string name, std::string temp_name, int fd);
  PickedPaths& owner_;
  std::string path_;
  int dir_fd_;
  std::string name_;
  std::string temp_name_;
  int fd_;
  bool done_ = false;
};

class PickedPaths {
 public:
  // Records a path the member chose, with the identity of its folder (and of the file,
  // when it exists). Fails when the folder cannot be found.
  Result<void> admit(const std::string& path);

  // Checks `path` against the chosen ones and starts a write to it.
  Result<std::unique_ptr<PendingWrite>> begin_write(const std::string& path);

  // begin_write, the bytes, commit.
  Result<void> write_file(const std::string& path, std::span<const std::uint8_t> bytes);

 private:
  friend class PendingWrite;
  // Remembers what a committed write left at the path, so the next write accepts it.
  void written(const std::string& path, FileIdentity identity);

  struct Picked {
    FileIdentity folder;
    std::optional<FileIdentity> file;
  };
  std::mutex mutex_;
  std::map<std::string, Picked, std::less<>> picked_;
};

}  // namespace platform

/*
 * Replaces and reads whole files through POSIX calls, turning a failed call into a Result that
 * carries a message. A write first settles which path to replace and with what mode, following
 * links only for a member's file, then fills a temporary file and renames it into place. Until the
 * rename the old content stays untouched, and a step that fails after the temporary file exists
 * removes it. A read opens first and then checks what it opened.
 */
#include "platform/file_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <system_error>
#include <vector>

namespace platform {
namespace {

// As many links as the kernel follows in one path before it gives up (ELOOP).
constexpr int MAX_LINKS = 40;

// Reads errno, so it has to be called before another library call can change the value.
std::string errno_text() { return std::generic_category().message(errno); }

// Owns one descriptor and closes it at the end of the scope unless release() has handed it over. A
// negative value, as a failed open gives, is held but not closed.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// The path that a chain of links at `path` ends in; `path` itself when it is no link. The
// end need not exist: a link to a file not made yet names where that file is to be.
Result<std::filesystem::path> follow_links(std::filesystem::path path) {
  // Runs from 0 through 40, so a chain of 40 links still resolves, the last pass finding its end;
  // a 41st link fails.
  for (int hops = 0; hops <= MAX_LINKS; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) return path;
      return failure("cannot look at " + path.string() + ": " + errno_text());
    }
    if (!S_ISLNK(st.st_mode)) return path;
    // One byte more than the reported length, so a full buffer reveals a link that grew in
    // between: for a length of 10, reading 11 bytes is an error. A reported length of 0 falls back
    // to PATH_MAX.
    std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return failure("cannot read the link " + path.string() + ": " + errno_text());
    if (static_cast<std::size_t>(n) >= target.size()) return failure("the link " + path.string() + " changed");
    const std::filesystem::path next(std::string(target.data(), static_cast<std::size_t>(n)));
    // A relative target counts from the link's own folder: /a/b pointing to ../c becomes /a/../c.
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return failure("too many links at " + path.string());
}

struct Destination {
  std::filesystem::path path;  // what the new file is renamed over
  mode_t mode = 0600;
};

// A program's file is not looked at: the rename then replaces a link itself, and the mode stays
// 0600.
Result<Destination> destination_of(const std::filesystem::path& path, FileOf whose) {
  if (whose == FileOf::Program) return Destination{path};
  auto target = follow_links(path);
  if (!target) return target.error();
  Destination destination{std::move(*target)};
  struct stat st {};
  if (::stat(destination.path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return failure(destination.path.string() + " is not a regular file; it was left alone");
    destination.mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    return failure("cannot look at " + destination.path.string() + ": " + errno_text());
  }
  return destination;
}

}  // namespace

Result<void> write_file_atomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                   FileOf whose) {
  auto destination = destination_of(path, whose);
  if (!destination) return destination.error();
  const std::filesystem::path& target = destination->path;
  // Staying in the target's folder keeps both names on one file system, which rename needs.
  std::string tmp_template = target.string() + ".XXXXXX";
  Fd fd(::mkstemp(tmp_template.data()));
  if (fd.get() < 0) return failure("cannot create a file beside " + target.string() + ": " + errno_text());
  const std::filesystem::path tmp = tmp_template;
  // The message is built before this runs, so unlink cannot disturb the errno it quotes.
  auto fail = [&](std::string message) {
    ::unlink(tmp.c_str());
    return failure(std::move(message));
  };
  if (destination->mode != 0600 && ::fchmod(fd.get(), destination->mode) != 0) {
    return fail("cannot keep the mode of " + target.string() + ": " + errno_text());
  }
  const std::uint8_t* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd.get(), data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("cannot write " + target.string() + ": " + errno_text());
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd.get()) != 0) return fail("cannot write " + target.string() + ": " + errno_text());
  // Released first so that the destructor does not close the same number again; close itself can
  // still report a failed write.
  if (::close(fd.release()) != 0) return fail("cannot write " + target.string() + ": " + errno_text());
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    return fail("cannot replace " + target.string() + ": " + errno_text());
  }
  return success();
}

Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view text, FileOf whose) {
  return write_file_atomically(
      path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), whose);
}

Result<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes, FileOf whose) {
  // Opening a FIFO for reading waits for a writer, and a device may wait for anything:
  // the open does not block, and what it opened is looked at before a byte is read.
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  if (whose == FileOf::Program) flags |= O_NOFOLLOW;
  Fd fd(::open(path.c_str(), flags));
  if (fd.get() < 0) {
    if (errno == ELOOP) return failure(path.string() + " is a link, not the program's file");
    return failure("cannot open " + path.string() + ": " + errno_text());
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return failure(path.string() + " is not a file");
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failure("cannot read " + path.string() + ": " + errno_text());
    }
    if (n == 0) break;
    // Counts the bytes read, not the size fstat gave, so a file that grows meanwhile is stopped
    // too; exactly `max_bytes` is accepted.
    if (text.size() + static_cast<std::size_t>(n) > max_bytes) return failure(path.string() + " is too large");
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

}  // namespace platform

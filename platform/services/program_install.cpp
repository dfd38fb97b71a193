/*
 * Swaps the program file for a new build through a temporary file in the same folder. Checks on
 * the build, the old file and the folder come before anything is written. After that, failures up
 * to and including the rename go through one helper that removes the temporary file.
 */
#include "platform/services/program_install.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace platform {
namespace {

std::string errno_text() { return std::strerror(errno); }

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  // Hands back close()'s result, since a write error may surface only there. The number is
  // forgotten even on failure, so the destructor cannot close it twice.
  int reset() {
    const int result = fd_ >= 0 ? ::close(fd_) : 0;
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

}  // namespace

Result<void> install_program(const std::filesystem::path& program, std::span<const std::uint8_t> build) {
  if (build.empty()) return failure("the update is empty");
  struct stat old {};
  // lstat() does not follow a symbolic link, so a link at this path is refused below rather than
  // replaced.
  if (::lstat(program.c_str(), &old) != 0) return failure("cannot find the installed program " + program.string() + ": " + errno_text());
  if (!S_ISREG(old.st_mode)) return failure(program.string() + " is not a program file");
  const std::filesystem::path dir = program.parent_path();
  Fd dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir_fd.get() < 0) return failure("cannot open " + dir.string() + ": " + errno_text());

  // Same folder means same file system, which rename() needs. For "app" the pattern is
  // ".app.update-XXXXXX"; mkostemp() writes the chosen name back into temp.
  std::string temp = (dir / ("." + program.filename().string() + ".update-XXXXXX")).string();
  Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) return failure("cannot write beside " + program.string() + ": " + errno_text());
  const auto fail = [&](const std::string& what) {
    // The error text is taken first, because close() and unlink() may change errno.
    const std::string message = what + ": " + errno_text();
    fd.reset();
    ::unlink(temp.c_str());
    return failure(message);
  };
  const std::uint8_t* data = build.data();
  std::size_t left = build.size();
  while (left > 0) {
    const ssize_t n = ::write(fd.get(), data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("cannot write the new program");
    }
    // A write may be partial: 4 of 10 bytes taken leaves 6 for the next round.
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  // mkostemp() creates the file without execute permission. The mask drops the file type: 0100755
  // becomes 0755.
  if (::fchmod(fd.get(), old.st_mode & 07777) != 0) return fail("cannot make the new program runnable");
  if (::fsync(fd.get()) != 0) return fail("cannot write the new program");
  if (fd.reset() != 0) return fail("cannot write the new program");
  if (::rename(temp.c_str(), program.c_str()) != 0) return fail("cannot replace " + program.string());
  // The rename itself reaches the disk with the folder.
  (void)::fsync(dir_fd.get());
  return success();
}

}  // namespace platform

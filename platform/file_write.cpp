#include "platform/file_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace platform {
namespace {

std::string errno_text() { return std::generic_category().message(errno); }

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

}  // namespace

Result<void> write_file_atomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::string tmp_template = path.string() + ".XXXXXX";
  Fd fd(::mkstemp(tmp_template.data()));
  if (fd.get() < 0) return failure("cannot create a file beside " + path.string() + ": " + errno_text());
  const std::filesystem::path tmp = tmp_template;
  auto fail = [&](std::string message) {
    ::unlink(tmp.c_str());
    return failure(std::move(message));
  };
  const std::uint8_t* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd.get(), data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("cannot write " + path.string() + ": " + errno_text());
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd.get()) != 0) return fail("cannot write " + path.string() + ": " + errno_text());
  if (::close(fd.release()) != 0) return fail("cannot write " + path.string() + ": " + errno_text());
  if (::rename(tmp.c_str(), path.c_str()) != 0) return fail("cannot replace " + path.string() + ": " + errno_text());
  return success();
}

Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view text) {
  return write_file_atomically(
      path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Result<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return failure("cannot open " + path.string() + ": " + errno_text());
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
    if (text.size() + static_cast<std::size_t>(n) > max_bytes) return failure(path.string() + " is too large");
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

}  // namespace platform

#include "platform/services/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>
#include <variant>

#include "platform/main_thread.hpp"
#include "platform/paths.hpp"

namespace platform {
namespace {

using namespace std::chrono_literals;
// How long a second start keeps trying to reach the running copy. The running copy may
// still be starting, or the machine may be busy; the only cost of waiting is a second
// start that ends later, while giving up early loses what it was started with.
constexpr auto HANDOVER_PATIENCE = 30s;
// How long the running copy waits on one peer's message: it serves peers one at a time.
constexpr int PEER_TIMEOUT_MS = 10000;

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    reset(std::exchange(other.fd_, -1));
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

void put_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

bool get_u32(std::string_view& in, std::uint32_t& v) {
  if (in.size() < 4) return false;
  v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
  in.remove_prefix(4);
  return true;
}

bool get_text(std::string_view& in, std::string& out) {
  std::uint32_t len = 0;
  if (!get_u32(in, len) || len > in.size()) return false;
  out.assign(in.substr(0, len));
  in.remove_prefix(len);
  return true;
}

// Waits for the descriptor to become ready; false on time-out or error.
bool wait_ready(int fd, short events, int timeout_ms) {
  pollfd p{fd, events, 0};
  for (;;) {
    int r = ::poll(&p, 1, timeout_ms);
    if (r < 0 && errno == EINTR) continue;
    return r > 0 && (p.revents & events) != 0;
  }
}

bool write_all(int fd, std::string_view data, int timeout_ms) {
  while (!data.empty()) {
    if (!wait_ready(fd, POLLOUT, timeout_ms)) return false;
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool read_exact(int fd, char* out, std::size_t size, int timeout_ms) {
  while (size > 0) {
    if (!wait_ready(fd, POLLIN, timeout_ms)) return false;
    ssize_t n = ::recv(fd, out, size, 0);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    if (n == 0) return false;
    out += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool fill_address(const std::filesystem::path& path, sockaddr_un& addr) {
  addr = {};
  addr.sun_family = AF_UNIX;
  const std::string& text = path.native();
  if (text.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, text.c_str(), text.size() + 1);
  return true;
}

std::string current_directory() {
  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  return ec ? std::string() : cwd.string();
}

int milliseconds_until(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

// The second copy: hand the arguments to the running copy and end. It ends with 0 only
// once the running copy acknowledged them; the running copy acknowledges just before it
// acts, and drops a message it does not acknowledge, so trying again never delivers twice.
// A running copy that has begun to end takes no hand-over; once it is gone its lock is
// free, and this start takes it: it returns only then, and this start runs.
void hand_over(const std::filesystem::path& socket_path, int lock_fd, const std::vector<std::string>& args) {
  const std::string message = encode_handover({current_directory(), args, activation_token_from_environment()});
  std::string framed;
  put_u32(framed, static_cast<std::uint32_t>(message.size()));
  framed += message;
  sockaddr_un addr;
  const auto deadline = std::chrono::steady_clock::now() + HANDOVER_PATIENCE;
  // The running copy may hold the lock a while before it listens.
  while (fill_address(socket_path, addr) && std::chrono::steady_clock::now() < deadline) {
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() >= 0 && ::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      char ack = 0;
      if (write_all(fd.get(), framed, milliseconds_until(deadline)) &&
          read_exact(fd.get(), &ack, 1, milliseconds_until(deadline)) && ack == 1) {
        _exit(0);
      }
    }
    if (::flock(lock_fd, LOCK_EX | LOCK_NB) == 0) return;
    std::this_thread::sleep_for(50ms);
  }
  std::fprintf(stderr, "the running copy did not take the hand-over\n");
  std::fflush(stderr);
  _exit(1);
}

class SingleInstanceService final : public Service {
 public:
  explicit SingleInstanceService(SecondInstanceCallback callback) : callback_(std::move(callback)) {}
  std::string_view name() const override { return "single-instance"; }

  Result<void> start(ServiceHost& host) override {
    App& app = host.app();
    const std::string& id = app.manifest().config.identifier;
    auto dir = private_runtime_dir(id);
    if (!dir) {
      // Without a private folder there is no safe meeting point; run as the only copy.
      std::fprintf(stderr, "single instance unavailable: %s\n", dir.error().message.c_str());
      return success();
    }
    const auto lock_path = *dir / (id + ".lock");
    socket_path_ = *dir / (id + ".sock");
    lock_.reset(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (lock_.get() < 0) return failure("cannot open " + lock_path.string() + ": " + std::strerror(errno));
    if (::flock(lock_.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK) return failure("cannot lock " + lock_path.string() + ": " + std::strerror(errno));
      hand_over(socket_path_, lock_.get(), app.args());
    }
    // We are the running copy. A socket left by a copy that was killed is stale: the lock proves it.
    ::unlink(socket_path_.c_str());
    sockaddr_un addr;
    if (!fill_address(socket_path_, addr)) return failure("the runtime folder's path is too long");
    listener_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (listener_.get() < 0) return failure(std::string("cannot make a socket: ") + std::strerror(errno));
    const mode_t old_mask = ::umask(077);
    const int bound = ::bind(listener_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::umask(old_mask);
    if (bound != 0 || ::listen(listener_.get(), 16) != 0) {
      return failure("cannot listen on " + socket_path_.string() + ": " + std::strerror(errno));
    }
    // Once the run has begun to end, a hand-over would never be acted on: the socket stops
    // taking them, and the start that sent one waits for the lock instead.
    host.on_run_event([this](const RunEvent& event) {
      if (!std::holds_alternative<RunEnding>(event) || std::exchange(ending_, true)) return;
      ::shutdown(listener_.get(), SHUT_RDWR);
    });
    std::thread([this, &app] { accept_loop(app); }).detach();
    return success();
  }

 private:
  void accept_loop(App& app) {
    for (;;) {
      Fd peer(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (peer.get() < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;
      }
      ucred cred{};
      socklen_t len = sizeof cred;
      if (::getsockopt(peer.get(), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) continue;
      char header[4];
      if (!read_exact(peer.get(), header, 4, PEER_TIMEOUT_MS)) continue;
      std::string_view hv(header, 4);
      std::uint32_t size = 0;
      get_u32(hv, size);
      if (size > MAX_HANDOVER_BYTES) continue;
      std::string message(size, '\0');
      if (!read_exact(peer.get(), message.data(), size, PEER_TIMEOUT_MS)) continue;
      HandOver received;
      if (!decode_handover(message, received)) continue;
      // Answered on the main thread, where it is acted on, and only while the run goes on:
      // a start that gets no answer tries again, or runs once this copy is gone.
      auto answer_to = std::make_shared<Fd>(std::move(peer));
      post_to_main([this, &app, answer_to, received = std::move(received)] {
        if (ending_) return;
        const char ack = 1;
        if (::send(answer_to->get(), &ack, 1, MSG_NOSIGNAL | MSG_DONTWAIT) != 1) return;
        answer_to->reset();
        callback_(app, received.args, received.cwd, received.token);
      });
    }
  }

  SecondInstanceCallback callback_;
  bool ending_ = false;  // main thread only
  std::filesystem::path socket_path_;
  Fd lock_;
  Fd listener_;
};

Result<std::filesystem::path> checked_private_dir(const std::filesystem::path& dir) {
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) return failure(dir.string() + ": " + std::strerror(errno));
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
    return failure(dir.string() + " is not a private folder of this user");
  }
  return dir;
}

}  // namespace

std::string encode_handover(const HandOver& hand_over) {
  std::string out;
  const auto put_text = [&out](const std::string& text) {
    put_u32(out, static_cast<std::uint32_t>(text.size()));
    out += text;
  };
  put_u32(out, static_cast<std::uint32_t>(hand_over.args.size()));
  put_text(hand_over.cwd);
  for (const auto& arg : hand_over.args) put_text(arg);
  put_text(hand_over.token.xdg_activation_token);
  put_text(hand_over.token.desktop_startup_id);
  return out;
}

bool decode_handover(std::string_view message, HandOver& out) {
  if (message.size() > MAX_HANDOVER_BYTES) return false;
  std::uint32_t count = 0;
  if (!get_u32(message, count) || count > MAX_HANDOVER_ARGS) return false;
  if (!get_text(message, out.cwd)) return false;
  out.args.clear();
  out.args.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string arg;
    if (!get_text(message, arg)) return false;
    out.args.push_back(std::move(arg));
  }
  out.token = {};
  // A copy of the program from before tokens were handed over sends none.
  if (message.empty()) return true;
  if (!get_text(message, out.token.xdg_activation_token) || !get_text(message, out.token.desktop_startup_id)) {
    return false;
  }
  return message.empty();
}

ActivationToken activation_token_from_environment() {
  ActivationToken token;
  if (const char* xdg = std::getenv("XDG_ACTIVATION_TOKEN")) token.xdg_activation_token = xdg;
  if (const char* startup = std::getenv("DESKTOP_STARTUP_ID")) token.desktop_startup_id = startup;
  return token;
}

Result<std::filesystem::path> private_runtime_dir(std::string_view identifier) {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
    if (auto dir = checked_private_dir(runtime)) return dir;
  }
  // A shared folder such as /tmp would let another user make the meeting point first.
  auto cache = cache_home();
  if (!cache) return cache.error();
  const auto fallback = *cache / std::filesystem::path(identifier) / "runtime";
  if (auto made = create_private_dirs(fallback); !made) return made.error();
  return checked_private_dir(fallback);
}

std::unique_ptr<Service> make_single_instance_service(SecondInstanceCallback callback) {
  return std::make_unique<SingleInstanceService>(std::move(callback));
}

}  // namespace platform

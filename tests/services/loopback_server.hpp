/*
 * The constructor opens a listening socket and starts an acceptor thread, which gives each
 * accepted socket a thread of its own running serve(). That thread reads up to the blank line,
 * parses the head into a Request, and calls the handler with a Connection that already holds any
 * body bytes received along with the head. The socket is closed when the handler returns.
 * Acceptor, connection threads and destructor share the list of open sockets under one mutex, and
 * the destructor uses it to wake blocked threads before joining them.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the HTTP client's tests. Each connection
// gets a thread and one request; the route handler reads the body itself, so a large
// upload can be counted without being held. Connections are counted, so a test can
// show that a server was never contacted.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace testing_http {

struct Request {
  std::string method, target;
  std::vector<std::pair<std::string, std::string>> headers;

  // Names match without regard to case, and the first of several equal headers wins. The casts to
  // unsigned char matter because std::tolower is undefined for negative char values.
  std::optional<std::string> header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
      if (key.size() == name.size() && std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
          })) {
        return value;
      }
    }
    return std::nullopt;
  }
  // A request without the header counts as having no body, so read_body() then returns without
  // touching the socket.
  std::size_t content_length() const {
    auto value = header("content-length");
    return value ? std::stoull(*value) : 0;
  }
};

class Connection {
 public:
  explicit Connection(int fd, std::string pending) : fd_(fd), pending_(std::move(pending)) {}

  // False once the peer has gone.
  bool send(std::string_view data) {
    while (!data.empty()) {
      // The kernel may take only part of the data, so the loop drops what was sent and tries
      // again. MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE
      // could end the whole test process.
      const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  bool respond(int status, std::string_view reason, const std::vector<std::pair<std::string, std::string>>& headers,
               std::string_view body) {
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
    for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
    // The length comes from the body itself, so callers leave Content-Length out of `headers`.
    head += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    return send(head) && send(body);
  }

  // Hands the request body to `chunk` piece by piece; false when it ended early.
  bool read_body(std::size_t length, const std::function<void(std::string_view)>& chunk) {
    // Bytes that arrived with the head come first, capped at `length`. With length 10 and 4
    // pending bytes, the chunk gets those 4 and the loop below waits for 6.
    const std::size_t first = std::min(length, pending_.size());
    if (first > 0) chunk(std::string_view(pending_).substr(0, first));
    length -= first;
    std::vector<char> buffer(256 * 1024);
    while (length > 0) {
      // Asking for no more than what is left keeps the read inside this body. The view passed to
      // `chunk` is valid only during that call, since the next recv overwrites the buffer.
      const ssize_t n = ::recv(fd_, buffer.data(), std::min(buffer.size(), length), 0);
      if (n <= 0) return false;
      chunk(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
      length -= static_cast<std::size_t>(n);
    }
    return true;
  }

  // If the peer leaves early, the part that did arrive is returned.
  std::string read_body(std::size_t length) {
    std::string body;
    read_body(length, [&](std::string_view piece) { body += piece; });
    return body;
  }

 private:
  // Borrowed: serve() closes it after the handler returns.
  int fd_;
  std::string pending_;
};

class LoopbackServer {
 public:
  using Handler = std::function<void(const Request&, Connection&)>;

  explicit LoopbackServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // The port stays zero, so the kernel picks a free one and getsockname reads it back below.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 64);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, once the socket listens and port_ is set.
    acceptor_ = std::thread([this] { accept_loop(); });
  }

  ~LoopbackServer() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    // Once the acceptor has ended, threads_ can no longer grow, so the loop below walks it without
    // the lock.
    acceptor_.join();
    {
      // Shutting the sockets down wakes handlers blocked in recv or send. The lock must be
      // released before the joins, because each serve() takes it on its way out.
      std::lock_guard lock(mutex_);
      for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
    }
    for (auto& thread : threads_) thread.join();
  }

  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string url(std::string_view path) const { return origin() + std::string(path); }
  int connections() const { return connections_.load(); }

 private:
  void accept_loop() {
    for (;;) {
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) return;
      if (stopping_) {
        ::close(fd);
        return;
      }
      // Counted on accept, so a client that connects and sends nothing still shows up.
      ++connections_;
      std::lock_guard lock(mutex_);
      open_.push_back(fd);
      threads_.emplace_back([this, fd] { serve(fd); });
    }
  }

  void serve(int fd) {
    std::string data;
    char buffer[4096];
    std::size_t end = std::string::npos;
    while ((end = data.find("\r\n\r\n")) == std::string::npos && data.size() < (1 << 20)) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      data.append(buffer, static_cast<std::size_t>(n));
    }
    // If the peer left or the size limit was reached before a blank line, the handler is not run
    // and the socket is just closed.
    if (end != std::string::npos) {
      Request request;
      std::string_view head(data.data(), end);
      std::size_t line_end = head.find("\r\n");
      std::string_view line = head.substr(0, line_end);
      const auto first = line.find(' ');
      // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters from 4:
      // "/a".
      const auto second = line.find(' ', first + 1);
      request.method = std::string(line.substr(0, first));
      request.target = std::string(line.substr(first + 1, second - first - 1));
      while (line_end != std::string_view::npos) {
        const std::size_t start = line_end + 2;
        line_end = head.find("\r\n", start);
        std::string_view header = head.substr(start, line_end == std::string_view::npos ? head.npos : line_end - start);
        const auto colon = header.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view value = header.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        request.headers.emplace_back(std::string(header.substr(0, colon)), std::string(value));
      }
      // Skips the four characters of the blank line; whatever follows is the start of the body.
      Connection connection(fd, data.substr(end + 4));
      // Handlers for different connections can run at the same time, so state they share needs its
      // own locking.
      handler_(request, connection);
    }
    {
      std::lock_guard lock(mutex_);
      // Removed before the close: the kernel may reuse the number at once, and the destructor
      // would then shut down a stranger's socket.
      open_.erase(std::remove(open_.begin(), open_.end(), fd), open_.end());
    }
    ::close(fd);
  }

  Handler handler_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::mutex mutex_;
  std::vector<int> open_;
  std::list<std::thread> threads_;
  std::thread acceptor_;
};

}  // namespace testing_http

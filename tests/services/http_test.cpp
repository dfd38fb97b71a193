// The page's native fetch against servers on loopback: the address scope on the first
// address and on every redirect, status, headers and bodies, large bodies both ways
// within bounded memory, cancellation, and certificate checks.
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "manifest/url_scope.hpp"
#include "platform/services/http.hpp"
#include "tests/services/loopback_server.hpp"
#include "tests/services/service_fakes.hpp"

namespace {

using nlohmann::json;
using service_fakes::Answer;
using testing_http::Connection;
using testing_http::LoopbackServer;
using testing_http::Request;
using Kind = Answer::Kind;

constexpr std::size_t MIB = 1 << 20;
constexpr std::size_t MAX_BUFFERED = 1 * MIB;  // small, so a test sees the pause quickly

// The byte at `offset` of every generated body, so a reader checks what it got
// without holding it all.
std::uint8_t pattern(std::uint64_t offset) { return static_cast<std::uint8_t>((offset * 31 + offset / 251) & 0xff); }

// Takes the hash so far, so a body hashed piece by piece gives the same result as one hashed
// whole, wherever the pieces are cut. The bytes must be read as unsigned: a negative char would be
// sign-extended and flip the upper bits too. The multiplication is meant to wrap at 64 bits.
std::uint64_t fnv1a(std::uint64_t hash, std::string_view data) {
  for (unsigned char c : data) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}
// Both ends of a comparison must start their chain from this value.
constexpr std::uint64_t FNV_START = 14695981039346656037ull;

// The most a TCP socket of this machine may buffer one way, the last of the three
// sizes in /proc/sys/net/ipv4/tcp_rmem or tcp_wmem; `fallback` when unreadable.
std::uint64_t tcp_buffer_max(const char* name, std::uint64_t fallback) {
  std::ifstream file(std::string("/proc/sys/net/ipv4/") + name);
  std::uint64_t least = 0, usual = 0, most = 0;
  // The stream tests false when the file did not open or held fewer than three numbers; either way
  // the fallback is used.
  return file >> least >> usual >> most ? most : fallback;
}

// Headers as the page sends them: a sequence of [name, value] pairs.
json pairs(const std::vector<std::pair<std::string, std::string>>& headers) {
  // Spelled out as arrays because a braced list of string pairs would become a JSON object, which
  // cannot hold the same header twice. An empty list also stays [] and not null.
  json list = json::array();
  for (const auto& [name, value] : headers) list.push_back(json::array({name, value}));
  return list;
}

// Sends `size` bytes of the pattern, counting them; stops when the peer goes.
struct Streamer {
  // Atomic because the server's handler writes these while the test is still running and reading
  // them.
  std::atomic<std::uint64_t> sent{0};
  std::atomic<bool> peer_gone{false};
  void stream(Connection& c, std::uint64_t size) {
    // The full length is promised up front, so a client that gets fewer bytes can tell that the
    // body was cut short.
    c.send("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " + std::to_string(size) +
           "\r\nConnection: close\r\n\r\n");
    std::string piece(64 * 1024, '\0');
    for (std::uint64_t at = 0; at < size;) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), size - at));
      // Computed from the offset in the whole body, not in the piece, so the reader can check it
      // however the network divides the bytes.
      for (std::size_t i = 0; i < n; ++i) piece[i] = static_cast<char>(pattern(at + i));
      if (!c.send(std::string_view(piece).substr(0, n))) {
        peer_gone = true;
        return;
      }
      at += n;
      // Moves on only after send succeeded. It counts what was handed to the socket, which may be
      // well ahead of what the client has read.
      sent = at;
    }
  }
};

class HttpTest : public ::testing::Test {
 protected:
  // Derived fixtures pass other limits. The service is built in the body, from those limits, and
  // must exist before the host serves it.
  explicit HttpTest(platform::HttpLimits limits = {MAX_BUFFERED, 4}) {
    service_ = platform::make_http_service(limits);
    host_.serve({service_.get()});
  }

  // The capability's web-request scope for this test.
  void allow(const std::vector<std::string>& patterns) {
    // Replaces the scope and does not add to it, so a test names all its addresses in one call.
    // Each text has to be a valid pattern, since the parse result is dereferenced directly, and
    // the fake manifest has to list the fetch command already.
    manifest::CommandScope scope;
    for (const auto& text : patterns) scope.push_back(*manifest::UrlPattern::parse(text));
    host_.app_.manifest_.capability.commands.at("plugin:http|fetch").front().scope = std::move(scope);
  }

  Answer call(const std::string& command, json args) { return host_.call("plugin:http|" + command, args); }

  // First of two steps: it yields a request id, and the head comes only from fetch_send. A body
  // travels as the raw payload with the arguments beside it; without one the arguments are the
  // payload. No body and an empty body are therefore different calls.
  Answer fetch(const std::string& method, const std::string& url, json headers = json::array(),
               std::optional<platform::Bytes> body = std::nullopt) {
    json request = {{"method", method}, {"url", url}, {"headers", std::move(headers)}};
    if (!body) return call("fetch", request);
    return host_.call_bytes("plugin:http|fetch", std::move(*body), request);
  }

  // The response head, or the failure of the request as the page would see it.
  Answer head(const std::string& method, const std::string& url, json headers = json::array(),
              std::optional<platform::Bytes> body = std::nullopt) {
    Answer rid = fetch(method, url, std::move(headers), std::move(body));
    // A refusal at the first step is passed on as it is, so callers see one answer whichever step
    // failed.
    if (rid.kind != Kind::Value) return rid;
    return call("fetch_send", {{"rid", rid.value}});
  }

  // Reads until an answer is no longer bytes. A null value marks the regular end; a failure is
  // reported as a test failure and the part read so far is returned. The id is the head's bodyRid,
  // not the request id from fetch.
  std::string read_all(std::uint32_t rid) {
    std::string body;
    for (;;) {
      Answer chunk = call("fetch_read_body", {{"rid", rid}});
      if (chunk.kind == Kind::Bytes) {
        body.append(chunk.bytes.begin(), chunk.bytes.end());
        continue;
      }
      EXPECT_EQ(chunk.kind, Kind::Value) << chunk.failure;
      EXPECT_TRUE(chunk.value.is_null());
      return body;
    }
  }

  // Compares names with exact case and returns the first match, so repeated headers need their own
  // loop. The marker for a missing header keeps it apart from one with an empty value.
  static std::string header_of(const json& head, std::string_view name) {
    for (const auto& pair : head["headers"]) {
      if (pair[0].get<std::string>() == name) return pair[1].get<std::string>();
    }
    return "<none>";
  }

  service_fakes::FakeHost host_;
  std::unique_ptr<platform::Service> service_;
};

TEST_F(HttpTest, AddressesOutsideTheScopeAreRefusedBeforeAnyContact) {
  LoopbackServer allowed([](const Request&, Connection& c) { c.respond(200, "OK", {}, "in scope"); });
  LoopbackServer outside([](const Request&, Connection& c) { c.respond(200, "OK", {}, "never"); });
  allow({allowed.origin()});
  // Each of the first three differs from the allowed origin in one part: the port, the scheme, or
  // the host name, even though localhost leads to the same machine.
  const std::string other_port = outside.url("/a");
  const std::string other_scheme = "https://127.0.0.1:" + std::to_string(allowed.port()) + "/a";
  const std::string other_host = "http://localhost:" + std::to_string(allowed.port()) + "/a";
  // A user name in front of an allowed host is not that host.
  const std::string user_name = "http://127.0.0.1:" + std::to_string(allowed.port()) + "@127.0.0.2:" +
                                std::to_string(outside.port()) + "/";
  for (const std::string& url : {other_port, other_scheme, other_host, user_name, std::string("file:///etc/passwd")}) {
    // Only the first step is taken, so the refusal has to come from fetch itself, before anything
    // is sent.
    Answer answer = fetch("GET", url);
    EXPECT_EQ(answer.kind, Kind::Failure) << url;
    EXPECT_EQ(answer.failure, "url not allowed on the configured scope: " + url);
  }
  // Counts connections and not requests, so even a bare connect would be noticed.
  EXPECT_EQ(outside.connections(), 0);
  EXPECT_EQ(allowed.connections(), 0);

  // The counterpart to the refusals: the same server answers when the address is in scope, so the
  // zero counts above mean something.
  Answer ok = head("GET", allowed.url("/a"));
  ASSERT_EQ(ok.kind, Kind::Value) << ok.failure;
  EXPECT_EQ(read_all(ok.value["bodyRid"]), "in scope");
}

TEST_F(HttpTest, StatusHeadersAndBodiesPassUnchanged) {
  LoopbackServer server([](const Request& r, Connection& c) {
    const std::string body = c.read_body(r.content_length());
    // Reports what arrived as response headers, so one exchange checks both directions.
    c.respond(201, "Created Here",
              {{"X-Method", r.method},
               {"X-Seen", r.header("x-custom").value_or("<none>")},
               {"X-Empty-Seen", r.header("x-empty") ? "yes" : "no"},
               {"X-Type", r.header("content-type").value_or("<none>")},
               {"X-Host", r.header("host").value_or("<none>")},
               {"Set-Cookie", "a=1"},
               {"Set-Cookie", "b=2"}},
              std::string("echo:") + body + std::string("\0\xff", 2));
  });
  allow({server.origin()});
  // The length is given because the text starts with a zero byte. Twelve covers the eleven bytes
  // written plus the literal's closing zero, so the body has a zero at both ends and a non-UTF-8
  // byte near the last.
  const std::string body("\x00\x01 binary \xfe", 12);
  // The method is sent in lower case and must reach the server as PUT.
  Answer answer = head("put", server.url("/echo?q=1"),
                       pairs({{"X-Custom", "value 1"}, {"X-Empty", ""}, {"Host", "elsewhere.example"}}),
                       platform::Bytes(body.begin(), body.end()));
  ASSERT_EQ(answer.kind, Kind::Value) << answer.failure;
  const json& h = answer.value;
  EXPECT_EQ(h["status"], 201);
  EXPECT_EQ(h["statusText"], "Created Here");
  EXPECT_EQ(h["url"], server.url("/echo?q=1"));
  EXPECT_EQ(header_of(h, "X-Method"), "PUT");
  EXPECT_EQ(header_of(h, "X-Seen"), "value 1");
  EXPECT_EQ(header_of(h, "X-Empty-Seen"), "yes");
  // No form type is made up for bytes the page sent without one.
  EXPECT_EQ(header_of(h, "X-Type"), "<none>");
  // The host header is the client's: the page cannot aim the request elsewhere.
  EXPECT_EQ(header_of(h, "X-Host"), "127.0.0.1:" + std::to_string(server.port()));
  // Two cookies must stay two headers. Joining them would lose one, and header_of would see just
  // the first.
  int cookies = 0;
  for (const auto& pair : h["headers"]) cookies += pair[0] == "Set-Cookie";
  EXPECT_EQ(cookies, 2);
  EXPECT_EQ(read_all(h["bodyRid"]), "echo:" + body + std::string("\0\xff", 2));

  // A line break inside a value would start a header of its own on the wire, so it is refused. The
  // last two rows are a pair without a value and an object in place of the sequence.
  for (const auto& [headers, failure] : std::vector<std::pair<json, std::string>>{
           {pairs({{"X-Evil", "a\r\nInjected: 1"}}), "invalid header value"},
           {pairs({{"Bad Name", "v"}}), "invalid header name"},
           {json::array({json::array({"X-Ok"})}),
            "invalid args `headers` for command `fetch`: expected a sequence of [name, value] pairs"},
           {json::object({{"X-Ok", "v"}}),
            "invalid args `headers` for command `fetch`: expected a sequence of [name, value] pairs"}}) {
    EXPECT_EQ(fetch("GET", server.url("/"), headers).failure, failure);
  }
  EXPECT_EQ(fetch("GET", server.url("/"), json::array(), platform::Bytes{1}).failure,
            "Request with GET/HEAD method cannot have body.");
  EXPECT_EQ(fetch("GE T", server.url("/")).failure, "invalid HTTP method");
  // Goes through call because the fetch helper always supplies a url.
  EXPECT_EQ(call("fetch", {{"method", "GET"}}).failure, "invalid args `url` for command `fetch`: command fetch missing required key url");
}

TEST_F(HttpTest, RedirectsAreFollowedOnlyWithinTheScope) {
  LoopbackServer outside([](const Request&, Connection& c) { c.respond(200, "OK", {}, "secret"); });
  LoopbackServer other([](const Request& r, Connection& c) {
    c.respond(200, "OK", {{"X-Auth", r.header("authorization").value_or("<none>")}}, "other");
  });
  LoopbackServer server([&](const Request& r, Connection& c) {
    const std::string body = c.read_body(r.content_length());
    const auto& t = r.target;
    if (t.starts_with("/to?")) {
      // /to?<status>&<location>
      const auto amp = t.find('&');
      // For "/to?302&/final" the first & is at index 7, so the status is the three characters from
      // index 4 and the location is everything from index 8. A location may itself contain an &.
      c.respond(std::stoi(t.substr(4, amp - 4)), "Moved", {{"Location", t.substr(amp + 1)}}, "moved");
    } else if (t == "/loop") {
      // Points at itself, so only the client's own limit on redirects ends the chain.
      c.respond(302, "Found", {{"Location", "/loop"}}, "");
    } else {
      c.respond(200, "OK",
                {{"X-Method", r.method}, {"X-Auth", r.header("authorization").value_or("<none>")}},
                "at " + t + " got [" + body + "]");
    }
  });
  // Two origins are in scope and the third server is left out, so a redirect can lead to either
  // kind.
  allow({server.origin(), other.origin()});
  const platform::Bytes form{'a', '=', '1'};

  struct Row {
    std::string method;
    std::string first;
    bool with_body;
    std::string failure;  // empty: the redirect is followed
    std::string method_at_end, body_at_end, url_at_end;
  };
  const std::string secret = outside.url("/secret");
  // 307 and 308 repeat the method and the body, while 302 after POST and 303 after PUT go on as
  // GET with nothing in the body. The location "final2" has no slash and is resolved against
  // "/to", giving "/final2". The refused rows are in scope at first and leave it only through the
  // redirect.
  const std::vector<Row> rows = {
      {"GET", "/to?302&/final", false, "", "GET", "at /final got []", server.url("/final")},
      {"GET", "/to?301&final2", false, "", "GET", "at /final2 got []", server.url("/final2")},
      {"POST", "/to?307&/kept", true, "", "POST", "at /kept got [a=1]", server.url("/kept")},
      {"POST", "/to?308&/kept", true, "", "POST", "at /kept got [a=1]", server.url("/kept")},
      {"POST", "/to?302&/dropped", true, "", "GET", "at /dropped got []", server.url("/dropped")},
      {"PUT", "/to?303&/seen", true, "", "GET", "at /seen got []", server.url("/seen")},
      {"GET", "/to?302&" + secret, false, "url not allowed on the configured scope: " + secret, "", "", ""},
      {"GET", "/to?302&file:///etc/passwd", false, "url not allowed on the configured scope: file:///etc/passwd", "",
       "", ""},
      {"GET", "/loop", false, "too many redirects", "", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.method + " " + row.first);
    // Every row carries credentials, so the rows that stay on one origin also show that a redirect
    // there keeps them.
    Answer answer = head(row.method, server.url(row.first), pairs({{"Authorization", "Bearer t"}}),
                         row.with_body ? std::optional(form) : std::nullopt);
    if (!row.failure.empty()) {
      EXPECT_EQ(answer.kind, Kind::Failure);
      EXPECT_EQ(answer.failure, row.failure);
      continue;
    }
    ASSERT_EQ(answer.kind, Kind::Value) << answer.failure;
    EXPECT_EQ(answer.value["status"], 200);
    EXPECT_EQ(answer.value["url"], row.url_at_end);
    EXPECT_EQ(header_of(answer.value, "X-Method"), row.method_at_end);
    EXPECT_EQ(header_of(answer.value, "X-Auth"), "Bearer t");
    EXPECT_EQ(read_all(answer.value["bodyRid"]), row.body_at_end);
  }
  // The refused redirect never reached the server outside the scope.
  EXPECT_EQ(outside.connections(), 0);

  // Credentials stay with their origin.
  Answer across = head("GET", server.url("/to?302&" + other.url("/x")), pairs({{"Authorization", "Bearer t"}}));
  ASSERT_EQ(across.kind, Kind::Value) << across.failure;
  // The redirect was followed, since this server is in scope, but its port makes it another
  // origin. Scope decides whether to go there; origin decides whether the credentials come along.
  EXPECT_EQ(across.value["url"], other.url("/x"));
  EXPECT_EQ(header_of(across.value, "X-Auth"), "<none>");
}

TEST_F(HttpTest, A100MiBBodyGoesUpWhole) {
  std::atomic<std::uint64_t> received{0};
  LoopbackServer server([&](const Request& r, Connection& c) {
    std::uint64_t hash = FNV_START;
    // Hashes each piece as it arrives, so the server never holds the whole upload. The reply then
    // carries the byte count and the hash.
    c.read_body(r.content_length(), [&](std::string_view piece) {
      hash = fnv1a(hash, piece);
      received += piece.size();
    });
    c.respond(200, "OK", {}, std::to_string(received.load()) + " " + std::to_string(hash));
  });
  allow({server.origin()});
  platform::Bytes body(100 * MIB);
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = pattern(i);
  // Has to be computed before the body is moved into the request below.
  const std::uint64_t expected =
      fnv1a(FNV_START, std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
  Answer answer = head("POST", server.url("/upload"), pairs({{"Content-Type", "video/mp4"}}), std::move(body));
  ASSERT_EQ(answer.kind, Kind::Value) << answer.failure;
  EXPECT_EQ(read_all(answer.value["bodyRid"]), std::to_string(100 * MIB) + " " + std::to_string(expected));
}

TEST_F(HttpTest, A100MiBDownloadStreamsAndWaitsForTheReader) {
  Streamer streamer;
  LoopbackServer server([&](const Request&, Connection& c) { streamer.stream(c, 100 * MIB); });
  allow({server.origin()});
  Answer answer = head("GET", server.url("/big"));
  ASSERT_EQ(answer.kind, Kind::Value) << answer.failure;
  const std::uint32_t rid = answer.value["bodyRid"];

  std::uint64_t offset = 0;
  std::size_t largest = 0;
  bool stalled_checked = false;
  for (;;) {
    Answer chunk = call("fetch_read_body", {{"rid", rid}});
    if (chunk.kind != Kind::Bytes) {
      ASSERT_EQ(chunk.kind, Kind::Value) << chunk.failure;
      break;
    }
    largest = std::max(largest, chunk.bytes.size());
    for (std::size_t i = 0; i < chunk.bytes.size(); ++i) {
      // Compares by hand and fails only on a difference, which spares a hundred million
      // assertions. FAIL leaves the test at the first wrong byte.
      if (chunk.bytes[i] != pattern(offset + i)) FAIL() << "byte " << offset + i << " differs";
    }
    offset += chunk.bytes.size();
    // Done once, after 10 MiB, when the transfer is well under way and up to 90 MiB are still to
    // come.
    if (!stalled_checked && offset > 10 * MIB) {
      // The page stops reading for a while: the transfer waits rather than filling memory.
      std::this_thread::sleep_for(std::chrono::milliseconds(700));
      // What is still on its way sits in the sockets' buffers: at most what the kernel lets
      // the receiving and the sending socket hold (the receive side grows to 32 MiB on some
      // kernels; 23 MiB were seen there), the bytes held for the page and one piece.
      const std::uint64_t in_buffers = tcp_buffer_max("tcp_rmem", 6 * MIB) + tcp_buffer_max("tcp_wmem", 4 * MIB);
      // With the fallback sizes the bound is 6 + 4 + 1 MiB and 256 KiB, or 11.25 MiB. A download
      // that ignored the reader could run far past that during the pause.
      EXPECT_LT(streamer.sent - offset, in_buffers + MAX_BUFFERED + 256 * 1024)
          << "the download ran on without the reader";
      stalled_checked = true;
    }
  }
  // Together with the byte checks this shows that the pause neither lost nor repeated anything.
  EXPECT_EQ(offset, 100 * MIB);
  // One answer is never more than the held bytes plus one piece from the network.
  EXPECT_LE(largest, MAX_BUFFERED + 256 * 1024);
}

TEST_F(HttpTest, CancellingEndsTheTransfer) {
  Streamer streamer;
  std::atomic<bool> hold_head{true};
  LoopbackServer server([&](const Request& r, Connection& c) {
    if (r.target == "/slow-head") {
      // Holds the head back for at most 200 * 50 ms = 10 s, and lets go earlier once the test
      // clears the flag.
      for (int i = 0; i < 200 && hold_head; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      c.respond(200, "OK", {}, "late");
      return;
    }
    // 1 TiB cannot finish during the test, so the stream ends only when the client closes the
    // connection.
    streamer.stream(c, std::uint64_t{1} << 40);
  });
  allow({server.origin()});

  // In the middle of the body.
  Answer answer = head("GET", server.url("/endless"));
  ASSERT_EQ(answer.kind, Kind::Value) << answer.failure;
  const std::uint32_t rid = answer.value["bodyRid"];
  // One chunk is read first, so the cancel hits a body that is really flowing.
  EXPECT_EQ(call("fetch_read_body", {{"rid", rid}}).kind, Kind::Bytes);
  EXPECT_EQ(call("fetch_cancel_body", {{"rid", rid}}).kind, Kind::Value);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The server learns of the close only when a send fails, which may come after a few that still
  // fit into socket buffers. Hence the polling, with a limit of ten seconds.
  while (!streamer.peer_gone && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(streamer.peer_gone) << "the server went on sending after the cancel";
  // The cancel also retires the id, so a later read fails at once and does not wait.
  EXPECT_EQ(call("fetch_read_body", {{"rid", rid}}).failure, "invalid body id");

  // While the page waits for the head.
  Answer waiting = fetch("GET", server.url("/slow-head"));
  ASSERT_EQ(waiting.kind, Kind::Value);
  // Started without waiting, because the cancel has to be sent while this call is still open.
  auto pending = host_.start(host_.json_request("plugin:http|fetch_send", {{"rid", waiting.value}}));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Without this check an early failure could pass for a cancelled wait.
  EXPECT_FALSE(pending->answered());
  EXPECT_EQ(call("fetch_cancel", {{"rid", waiting.value}}).kind, Kind::Value);
  // The cancel answers the waiting fetch_send itself; the server's head is still held back at this
  // point.
  EXPECT_EQ(pending->wait().failure, "the request was cancelled");
  // Frees the handler from the rest of its ten seconds.
  hold_head = false;
  // A cancel of a request that is gone already changes nothing.
  EXPECT_EQ(call("fetch_cancel", {{"rid", waiting.value}}).kind, Kind::Value);
}

TEST_F(HttpTest, UnverifiedCertificatesAndDeadServersFail) {
  std::string pattern = (std::filesystem::temp_directory_path() / "bm-tls-XXXXXX").string();
  // mkdtemp replaces the X characters in the string itself, so the path is taken from it only
  // afterwards.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path dir = pattern;
  const std::string key = (dir / "key.pem").string(), cert = (dir / "cert.pem").string();
  // The certificate names the very address that is asked for and is within its dates. What remains
  // to object to is that it is signed by itself and not by a known authority.
  ASSERT_EQ(std::system(("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext "
                         "subjectAltName=IP:127.0.0.1 -keyout " + key + " -out " + cert + " 2>/dev/null").c_str()),
            0);
  int port = 0;
  {
    // Borrows a port number the system considers free. The block ends the probe, so that openssl
    // can listen there next.
    LoopbackServer probe([](const Request&, Connection&) {});
    port = probe.port();
  }
  const pid_t tls = fork();
  if (tls == 0) {
    execlp("openssl", "openssl", "s_server", "-quiet", "-www", "-accept", std::to_string(port).c_str(), "-cert",
           cert.c_str(), "-key", key.c_str(), static_cast<char*>(nullptr));
    // Reached only if execlp failed. _exit ends the child without running the exit handlers and
    // flushing the buffers it copied from the test process.
    _exit(127);
  }
  // The port is a wildcard and both schemes are in scope, so the failures below come from the
  // connection and not from the scope.
  allow({"https://127.0.0.1:*", "http://127.0.0.1:*"});
  // The server takes a moment to listen; a refused connection is retried, a TLS answer is not.
  Answer answer;
  for (int i = 0; i < 100; ++i) {
    answer = head("GET", "https://127.0.0.1:" + std::to_string(port) + "/");
    // Leaves at the first answer about the certificate. Otherwise the last answer is kept after
    // 100 tries, with about 5 s of pauses, and the checks below report it.
    if (answer.failure.find("certificate") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(tls, SIGTERM);
  // Waiting for the child to end, and not just signalling it, makes sure the port is closed before
  // the plain request below tries it.
  waitpid(tls, nullptr, 0);
  std::filesystem::remove_all(dir);
  EXPECT_EQ(answer.kind, Kind::Failure);
  EXPECT_NE(answer.failure.find("certificate"), std::string::npos) << answer.failure;

  // Nothing listens on the port now.
  Answer dead = head("GET", "http://127.0.0.1:" + std::to_string(port) + "/");
  EXPECT_EQ(dead.kind, Kind::Failure);
  // Leaves out the first letter to match both "Connect" and "connect".
  EXPECT_NE(dead.failure.find("onnect"), std::string::npos) << dead.failure;
}

// A few seconds in place of the minute the program waits, so that the tests are quick.
constexpr auto STALL_LIMIT = std::chrono::seconds(3);
// The 3 repeats STALL_LIMIT as text, so the two have to change together.
const std::string STALLED = "the connection stalled: nothing was sent or received for 3 s";

class HttpStallTest : public HttpTest {
 protected:
  // Same buffer and second limit as the base fixture; only the stall limit is added.
  HttpStallTest() : HttpTest({MAX_BUFFERED, 4, STALL_LIMIT}) {}
};

using Clock = std::chrono::steady_clock;

TEST_F(HttpStallTest, AConnectionThatStopsMovingFailsAndIsClosed) {
  std::atomic<int> closed_by_client{0};
  LoopbackServer server([&](const Request& r, Connection& c) {
    if (r.target == "/part") {
      // Promises 100 bytes and sends ten, so the client has a valid head and is left waiting for
      // the other 90.
      c.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789");
    }
    // Says nothing more, as a peer behind a half-open connection would, until the client goes.
    if (!c.read_body(1, [](std::string_view) {})) ++closed_by_client;
  });
  allow({server.origin()});

  // Before the head.
  const auto asked = Clock::now();
  Answer answer = head("GET", server.url("/silent"));
  const auto waited = Clock::now() - asked;
  EXPECT_EQ(answer.kind, Kind::Failure);
  EXPECT_EQ(answer.failure, STALLED);
  // The lower bound shows that the connection got its full time. The upper one leaves 20 s of
  // slack for a busy machine.
  EXPECT_GE(waited, STALL_LIMIT);
  EXPECT_LT(waited, STALL_LIMIT + std::chrono::seconds(20));

  // In the middle of the body.
  Answer part = head("GET", server.url("/part"));
  ASSERT_EQ(part.kind, Kind::Value) << part.failure;
  const std::uint32_t rid = part.value["bodyRid"];
  std::string body;
  Answer chunk;
  // The loop keeps the answer that ended it, so the failure can be checked afterwards. The ten
  // bytes that did arrive must be delivered before it.
  while ((chunk = call("fetch_read_body", {{"rid", rid}})).kind == Kind::Bytes) {
    body.append(chunk.bytes.begin(), chunk.bytes.end());
  }
  EXPECT_EQ(body, "0123456789");
  EXPECT_EQ(chunk.kind, Kind::Failure);
  EXPECT_EQ(chunk.failure, STALLED);

  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (closed_by_client < 2 && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // One close each for "/silent" and "/part". The page cancelled neither, so the client closed
  // them on its own.
  EXPECT_EQ(closed_by_client, 2) << "a stalled connection was left open";
}

TEST_F(HttpStallTest, TransfersThatKeepMovingOrWaitForThePageAreNeverCut) {
  // The server pauses 200 ms for about every MiB it takes, so 24 MiB last close to 4.8 s, past the
  // 3 s limit, while no single pause comes near it.
  constexpr std::size_t UPLOAD = 24 * MIB;
  std::atomic<std::uint64_t> received{0};
  LoopbackServer server([&](const Request& r, Connection& c) {
    if (r.target == "/trickle") {
      // One byte every half second, longer in all than the limit.
      c.send("HTTP/1.1 200 OK\r\nContent-Length: 8\r\nConnection: close\r\n\r\n");
      // Eight bytes at half a second each take 4 s in all, but the connection is never quiet for
      // longer than about 0.5 s. A limit on the total time would cut this off; a limit on silence
      // does not.
      for (char byte : std::string("trickled")) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (!c.send(std::string_view(&byte, 1))) return;
      }
    } else if (r.target == "/slow-upload") {
      // Takes the body in slices, as a slow uplink would: a few seconds in all.
      std::size_t taken = 0;
      c.read_body(r.content_length(), [&](std::string_view piece) {
        received += piece.size();
        taken += piece.size();
        if (taken >= MIB) {
          taken = 0;
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
      });
      c.respond(200, "OK", {}, std::to_string(received.load()));
    } else {
      // 4 MiB is four times what is held for the page, so the transfer cannot complete into that
      // buffer alone while the page is not reading.
      Streamer().stream(c, 4 * MIB);
    }
  });
  allow({server.origin()});

  const auto trickle_started = Clock::now();
  Answer trickle = head("GET", server.url("/trickle"));
  ASSERT_EQ(trickle.kind, Kind::Value) << trickle.failure;
  EXPECT_EQ(read_all(trickle.value["bodyRid"]), "trickled");
  EXPECT_GT(Clock::now() - trickle_started, STALL_LIMIT) << "the test shows nothing if the trickle is quicker";

  const auto upload_started = Clock::now();
  Answer upload = head("POST", server.url("/slow-upload"), json::array(), platform::Bytes(UPLOAD, 'u'));
  ASSERT_EQ(upload.kind, Kind::Value) << upload.failure;
  EXPECT_EQ(read_all(upload.value["bodyRid"]), std::to_string(UPLOAD));
  EXPECT_GT(Clock::now() - upload_started, STALL_LIMIT) << "the test shows nothing if the upload is quicker";

  // The page leaves a download unread for longer than the limit: the transfer waits for it.
  Answer download = head("GET", server.url("/download"));
  ASSERT_EQ(download.kind, Kind::Value) << download.failure;
  // Four seconds without a read, one more than the limit. The quiet is the page's doing and not
  // the server's, so it must not count as a stall.
  std::this_thread::sleep_for(STALL_LIMIT + std::chrono::seconds(1));
  // The full size shows that the transfer resumed where it had paused.
  EXPECT_EQ(read_all(download.value["bodyRid"]).size(), 4 * MIB);
}

}  // namespace

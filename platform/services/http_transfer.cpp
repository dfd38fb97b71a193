#include "platform/services/http_transfer.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace platform::http_detail {
namespace {

// The most libcurl hands over in one piece of a response.
constexpr long RECEIVE_BUFFER = 256 * 1024;

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

const std::string* find_header(const HeaderList& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (same_name(key, name)) return &value;
  }
  return nullptr;
}

void publish_head(Transfer& t) {
  t.head_published = true;
  char* effective = nullptr;
  curl_easy_getinfo(t.easy.get(), CURLINFO_EFFECTIVE_URL, &effective);
  nlohmann::json headers = nlohmann::json::array();
  for (const auto& [name, value] : t.response_headers) headers.push_back({name, value});
  nlohmann::json head = {{"status", t.status},
                         {"statusText", t.reason},
                         {"url", effective != nullptr ? std::string(effective) : t.request.url},
                         {"headers", std::move(headers)},
                         {"bodyRid", t.id}};
  Responder send;
  {
    std::lock_guard lock(t.mutex);
    t.head = head;
    send = std::move(t.waiting_send);
  }
  if (send) send->resolve(std::move(head));
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t length = size * count;
  if (t.head_published) return length;  // trailers after the body
  std::string_view line(data, length);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);

  if (line.starts_with("HTTP/")) {
    // A new response begins (after an interim "100 Continue", say).
    t.response_headers.clear();
    t.reason.clear();
    t.status = 0;
    const auto code_start = line.find(' ');
    if (code_start != std::string_view::npos) {
      std::string_view rest = line.substr(code_start + 1);
      const auto code_end = rest.find(' ');
      const std::string code(rest.substr(0, code_end));
      t.status = std::strtol(code.c_str(), nullptr, 10);
      if (code_end != std::string_view::npos) t.reason = std::string(trim(rest.substr(code_end + 1)));
    }
    return length;
  }
  if (!line.empty()) {
    if ((line.front() == ' ' || line.front() == '\t') && !t.response_headers.empty()) {
      t.response_headers.back().second += " " + std::string(trim(line));
      return length;
    }
    const auto colon = line.find(':');
    if (colon != std::string_view::npos) {
      t.response_headers.emplace_back(std::string(line.substr(0, colon)), std::string(trim(line.substr(colon + 1))));
    }
    return length;
  }

  // The end of one block of headers.
  if (t.status >= 100 && t.status < 200) return length;
  if (is_redirect_status(t.status)) {
    if (const std::string* location = find_header(t.response_headers, "location")) {
      t.location = *location;
      return 0;  // ends this hop at once; its body is of no use
    }
  }
  publish_head(t);
  return length;
}

size_t on_write(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t length = size * count;
  Responder read;
  Bytes chunk;
  {
    std::lock_guard lock(t.mutex);
    if (t.cancelled) return 0;
    if (t.buffer.size() >= t.max_buffered) {
      // libcurl hands the same bytes over again once the transfer goes on.
      t.paused = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    t.buffer.insert(t.buffer.end(), data, data + length);
    if (t.waiting_read) {
      read = std::move(t.waiting_read);
      chunk.swap(t.buffer);
    }
  }
  if (read) read->resolve_bytes(std::move(chunk));
  return length;
}

// Called by libcurl at least once a second while the hop runs.
int on_progress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
  auto& t = *static_cast<Transfer*>(user);
  const auto now = std::chrono::steady_clock::now();
  bool waiting_for_page = false;
  {
    std::lock_guard lock(t.mutex);
    waiting_for_page = t.paused;
  }
  if (waiting_for_page || received + sent != t.moved) {
    t.moved = received + sent;
    t.moved_at = now;
    return 0;
  }
  if (now - t.moved_at < t.stall_limit) return 0;
  t.stalled = true;
  return 1;  // ends the hop with CURLE_ABORTED_BY_CALLBACK
}

}  // namespace

std::string stall_failure(const Transfer& t) {
  const auto seconds = std::chrono::duration_cast<std::chrono::duration<double>>(t.stall_limit).count();
  char limit[32];
  std::snprintf(limit, sizeof limit, "%g", seconds);
  return std::string("the connection stalled: nothing was sent or received for ") + limit + " s";
}

Result<void> prepare_hop(Transfer& t) {
  t.status = 0;
  t.reason.clear();
  t.response_headers.clear();
  t.location.reset();
  t.error[0] = '\0';
  t.moved = -1;
  t.stalled = false;

  EasyPtr easy(curl_easy_init());
  SlistPtr headers;
  if (!easy) return failure("out of memory");
  CURL* e = easy.get();
  curl_easy_setopt(e, CURLOPT_URL, t.request.url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are followed here, each target checked against the scope first.
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.error);
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, RECEIVE_BUFFER);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &on_write);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &on_progress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
  // Probes an idle connection, so that one the peer has lost is noticed by the system too.
  curl_easy_setopt(e, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(e, CURLOPT_TCP_KEEPIDLE, 30L);
  curl_easy_setopt(e, CURLOPT_TCP_KEEPINTVL, 15L);

  const std::string& method = t.request.method;
  if (method == "GET") {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (method == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (method == "POST") {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
  } else {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  // A POST always names its body, else libcurl would read one from standard input.
  if (t.request.body || method == "POST") {
    static const char nothing[1] = {0};
    const Bytes* body = t.request.body ? &*t.request.body : nullptr;
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body ? body->size() : 0));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, body && !body->empty() ? reinterpret_cast<const char*>(body->data())
                                                                   : nothing);
  }

  auto append = [&](const std::string& line) {
    curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
    if (grown == nullptr) return false;
    (void)headers.release();
    headers.reset(grown);
    return true;
  };
  bool appended = true;
  for (const auto& [name, value] : t.request.headers) {
    // "Name;" is how libcurl is told to send a header with an empty value.
    appended = appended && append(value.empty() ? name + ";" : name + ": " + value);
  }
  if (t.request.body || method == "POST") {
    // No waiting for "100 Continue", and no form type the page did not ask for.
    appended = appended && append("Expect:");
    if (!find_header(t.request.headers, "content-type")) appended = appended && append("Content-Type:");
  }
  if (!appended) return failure("out of memory");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());

  // The previous hop's handle goes before the header list it used.
  t.easy = std::move(easy);
  t.header_list = std::move(headers);
  return success();
}

}  // namespace platform::http_detail

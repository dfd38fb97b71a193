#include "platform/services/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {
namespace {

// The most libcurl hands over in one piece of a response.
constexpr long RECEIVE_BUFFER = 256 * 1024;

struct EasyFree {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyPtr = std::unique_ptr<CURL, EasyFree>;
using SlistPtr = std::unique_ptr<curl_slist, SlistFree>;

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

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

// One request of the page, across its redirects.
struct Transfer {
  std::uint32_t id = 0;
  HttpRequest request;  // as sent on the current hop
  AddressCheck allowed;
  std::size_t max_buffered = 0;
  int redirects = 0;

  // Touched by the worker thread only.
  EasyPtr easy;
  SlistPtr header_list;
  char error[CURL_ERROR_SIZE] = {};
  long status = 0;
  std::string reason;
  HeaderList response_headers;
  std::optional<std::string> location;  // the current hop ended in a redirect to follow
  bool head_published = false;

  // Shared between the worker and the page's calls, under `mutex`.
  std::mutex mutex;
  std::optional<nlohmann::json> head;
  Bytes buffer;
  bool paused = false;
  bool finished = false;
  bool cancelled = false;
  std::optional<std::string> failure;
  Responder waiting_send;
  Responder waiting_read;
};

}  // namespace

class HttpClient::Engine {
 public:
  explicit Engine(HttpLimits limits) : limits_(limits) {
    init_curl_once();
    multi_ = curl_multi_init();
    worker_ = std::thread([this] { run(); });
  }

  ~Engine() {
    {
      std::lock_guard lock(ops_mutex_);
      stopping_ = true;
    }
    curl_multi_wakeup(multi_);
    worker_.join();
    for (auto& [easy, transfer] : running_) curl_multi_remove_handle(multi_, easy);
    running_.clear();
    std::map<std::uint32_t, std::shared_ptr<Transfer>> table;
    {
      std::lock_guard lock(table_mutex_);
      table.swap(table_);
    }
    for (auto& [id, transfer] : table) {
      Responder send, read;
      {
        std::lock_guard lock(transfer->mutex);
        send = std::move(transfer->waiting_send);
        read = std::move(transfer->waiting_read);
      }
      if (send) send->reject("the HTTP client has stopped");
      if (read) read->reject("the HTTP client has stopped");
    }
    curl_multi_cleanup(multi_);
  }

  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Result<std::uint32_t> fetch(HttpRequest request, AddressCheck allowed) {
    if (auto normal = normalize_request(request); !normal) return normal.error();
    if (!allowed || !allowed(request.url)) return failure(scope_refusal(request.url));
    auto transfer = std::make_shared<Transfer>();
    transfer->request = std::move(request);
    transfer->allowed = std::move(allowed);
    transfer->max_buffered = limits_.max_buffered;
    {
      std::lock_guard lock(table_mutex_);
      if (next_id_ == 0) ++next_id_;
      transfer->id = next_id_++;
      table_[transfer->id] = transfer;
    }
    post([this, transfer] { start_hop(transfer); });
    return transfer->id;
  }

  void send(std::uint32_t id, const Responder& responder) {
    auto transfer = find(id);
    if (!transfer) return responder->reject("invalid request id");
    std::optional<nlohmann::json> head;
    std::optional<std::string> failed;
    {
      std::lock_guard lock(transfer->mutex);
      if (transfer->head) {
        head = transfer->head;
      } else if (transfer->failure) {
        failed = transfer->failure;
      } else if (transfer->waiting_send) {
        return responder->reject("the response is already awaited");
      } else {
        transfer->waiting_send = responder;
        return;
      }
    }
    if (failed) {
      forget(id);
      return responder->reject(*failed);
    }
    responder->resolve(std::move(*head));
  }

  void read_body(std::uint32_t id, const Responder& responder) {
    auto transfer = find(id);
    if (!transfer) return responder->reject("invalid body id");
    Bytes chunk;
    std::optional<std::string> failed;
    bool at_end = false;
    bool resume = false;
    {
      std::lock_guard lock(transfer->mutex);
      if (!transfer->head) return responder->reject("the response has not come yet");
      if (transfer->waiting_read) return responder->reject("the body is already being read");
      if (!transfer->buffer.empty()) {
        chunk.swap(transfer->buffer);
        // Room again: a transfer that paused on a full buffer goes on.
        resume = std::exchange(transfer->paused, false);
      } else if (transfer->finished) {
        at_end = true;
      } else if (transfer->failure) {
        failed = transfer->failure;
      } else {
        transfer->waiting_read = responder;
        resume = std::exchange(transfer->paused, false);
      }
    }
    if (resume) {
      post([this, transfer] {
        if (running_.contains(transfer->easy.get())) curl_easy_pause(transfer->easy.get(), CURLPAUSE_CONT);
      });
    }
    if (!chunk.empty()) return responder->resolve_bytes(std::move(chunk));
    if (at_end) {
      forget(id);
      return responder->resolve(nullptr);
    }
    if (failed) {
      forget(id);
      return responder->reject(*failed);
    }
  }

  void cancel(std::uint32_t id) {
    std::shared_ptr<Transfer> transfer;
    {
      std::lock_guard lock(table_mutex_);
      auto it = table_.find(id);
      if (it == table_.end()) return;
      transfer = std::move(it->second);
      table_.erase(it);
    }
    Responder send, read;
    {
      std::lock_guard lock(transfer->mutex);
      transfer->cancelled = true;
      send = std::move(transfer->waiting_send);
      read = std::move(transfer->waiting_read);
    }
    if (send) send->reject("the request was cancelled");
    if (read) read->reject("the request was cancelled");
    post([this, transfer] {
      auto it = running_.find(transfer->easy.get());
      if (it == running_.end()) return;
      curl_multi_remove_handle(multi_, it->first);
      running_.erase(it);
    });
  }

 private:
  std::shared_ptr<Transfer> find(std::uint32_t id) {
    std::lock_guard lock(table_mutex_);
    auto it = table_.find(id);
    return it == table_.end() ? nullptr : it->second;
  }

  void forget(std::uint32_t id) {
    std::lock_guard lock(table_mutex_);
    table_.erase(id);
  }

  void post(std::function<void()> op) {
    {
      std::lock_guard lock(ops_mutex_);
      ops_.push_back(std::move(op));
    }
    curl_multi_wakeup(multi_);
  }

  // --- the worker thread ---

  void run() {
    for (;;) {
      std::vector<std::function<void()>> ops;
      {
        std::lock_guard lock(ops_mutex_);
        if (stopping_) return;
        ops.swap(ops_);
      }
      for (auto& op : ops) op();
      int still_running = 0;
      curl_multi_perform(multi_, &still_running);
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        CURL* easy = message->easy_handle;
        const CURLcode result = message->data.result;
        on_done(easy, result);
      }
      curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
  }

  void start_hop(const std::shared_ptr<Transfer>& transfer) {
    Transfer& t = *transfer;
    if (std::lock_guard lock(t.mutex); t.cancelled) return;
    t.status = 0;
    t.reason.clear();
    t.response_headers.clear();
    t.location.reset();
    t.error[0] = '\0';

    EasyPtr easy(curl_easy_init());
    SlistPtr headers;
    if (!easy) return finish(t, failure("out of memory"));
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
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Engine::on_header);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Engine::on_write);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);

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
    if (!appended) return finish(t, failure("out of memory"));
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());

    if (curl_multi_add_handle(multi_, e) != CURLM_OK) return finish(t, failure("the request could not be started"));
    // The previous hop's handle goes before the header list it used.
    t.easy = std::move(easy);
    t.header_list = std::move(headers);
    running_[e] = transfer;
  }

  void on_done(CURL* easy, CURLcode result) {
    auto it = running_.find(easy);
    if (it == running_.end()) return;
    std::shared_ptr<Transfer> transfer = it->second;
    curl_multi_remove_handle(multi_, easy);
    running_.erase(it);
    Transfer& t = *transfer;
    if (t.location) return follow(transfer);
    if (result != CURLE_OK) {
      return finish(t, failure(t.error[0] != '\0' ? std::string(t.error) : curl_easy_strerror(result)));
    }
    if (!t.head_published) return finish(t, failure("the server sent no response"));
    finish(t, success());
  }

  void follow(const std::shared_ptr<Transfer>& transfer) {
    Transfer& t = *transfer;
    const std::string location = *std::exchange(t.location, std::nullopt);
    auto target = resolve_location(t.request.url, location);
    if (!target) return finish(t, failure("invalid redirect location: " + location));
    if (!t.allowed(*target)) return finish(t, failure(scope_refusal(*target)));
    if (++t.redirects > limits_.max_redirects) return finish(t, failure("too many redirects"));
    redirect_request(t.request, t.status, std::move(*target));
    start_hop(transfer);
  }

  // The transfer has ended, well or not: answers whatever the page is waiting for.
  void finish(Transfer& t, Result<void> outcome) {
    Responder send, read;
    Bytes chunk;
    bool at_end = false;
    std::string failed;
    {
      std::lock_guard lock(t.mutex);
      if (t.cancelled) return;
      if (outcome) {
        t.finished = true;
      } else {
        t.failure = outcome.error().message;
        failed = *t.failure;
      }
      send = std::move(t.waiting_send);
      read = std::move(t.waiting_read);
      if (read) {
        if (!t.buffer.empty()) {
          chunk.swap(t.buffer);
        } else {
          at_end = t.finished;
        }
      }
    }
    if (send) {
      // Only a transfer that failed before its head can still have a send waiting.
      forget(t.id);
      send->reject(failed);
    }
    if (!read) return;
    if (!chunk.empty()) return read->resolve_bytes(std::move(chunk));
    forget(t.id);
    if (at_end) return read->resolve(nullptr);
    read->reject(failed);
  }

  static void publish_head(Transfer& t) {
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

  static size_t on_header(char* data, size_t size, size_t count, void* user) {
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

  static size_t on_write(char* data, size_t size, size_t count, void* user) {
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

  HttpLimits limits_;
  CURLM* multi_ = nullptr;
  std::mutex ops_mutex_;
  std::vector<std::function<void()>> ops_;
  bool stopping_ = false;
  std::mutex table_mutex_;
  std::map<std::uint32_t, std::shared_ptr<Transfer>> table_;
  std::uint32_t next_id_ = 1;
  std::map<CURL*, std::shared_ptr<Transfer>> running_;  // the worker's alone
  std::thread worker_;  // last: starts once everything it uses exists
};

HttpClient::HttpClient(HttpLimits limits) : engine_(std::make_unique<Engine>(limits)) {}
HttpClient::~HttpClient() = default;

Result<std::uint32_t> HttpClient::fetch(HttpRequest request, AddressCheck allowed) {
  return engine_->fetch(std::move(request), std::move(allowed));
}
void HttpClient::send(std::uint32_t id, const Responder& responder) { engine_->send(id, responder); }
void HttpClient::read_body(std::uint32_t id, const Responder& responder) { engine_->read_body(id, responder); }
void HttpClient::cancel(std::uint32_t id) { engine_->cancel(id); }

}  // namespace platform

/*
 * Runs HTTP transfers on one worker thread and matches their results with callers that may ask
 * before or after the data arrives. The public calls find a transfer by id in a locked table, then
 * take what is ready or leave their responder in it. Work on a transfer's libcurl handle is posted
 * as an operation for the worker. When a hop ends, the worker either follows a redirect, which
 * starts another hop under the same id, or finishes the transfer. Waiting responders are moved out
 * under the transfer's mutex and called after it is released.
 */
#include "platform/services/http_client.hpp"

#include <curl/curl.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/services/http_transfer.hpp"

namespace platform {
namespace {

using http_detail::Transfer;

// libcurl's global setup has to be complete before any handle is made; call_once makes a second
// engine created at the same moment wait for it.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// A transfer can be in table_ (the page may still name it), in running_ (libcurl is working on
// it), or both. Shared ownership keeps it alive until the last of these, or a queued operation,
// lets go.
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
    // Cuts short the worker's poll, which could otherwise delay the join by up to a second. Only
    // after the join may this thread touch running_, and the handles must leave the multi handle
    // before it is cleaned up.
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
    // Refusals come back directly, before an id exists, so there is nothing to forget. A missing
    // check refuses every address.
    if (!allowed || !allowed(request.url)) return failure(scope_refusal(request.url));
    auto transfer = std::make_shared<Transfer>();
    transfer->request = std::move(request);
    transfer->allowed = std::move(allowed);
    transfer->max_buffered = limits_.max_buffered;
    transfer->stall_limit = limits_.stall_limit;
    {
      std::lock_guard lock(table_mutex_);
      // Id 0 is never handed out: after 4294967295 the counter wraps to 0, and the next fetch
      // moves it on to 1.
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
      // The head is looked at before the failure, so a transfer that broke off in its body still
      // answers its head here and leaves the failure to read_body().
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
      // Buffered bytes go first, then the end or the failure, so what arrived before a connection
      // broke still reaches the page.
      if (!transfer->buffer.empty()) {
        chunk.swap(transfer->buffer);
        // Room again: a transfer that paused on a full buffer goes on.
        resume = std::exchange(transfer->paused, false);
      } else if (transfer->finished) {
        at_end = true;
      } else if (transfer->failure) {
        failed = transfer->failure;
      } else {
        // Nothing to give yet: the responder stays here until the next bytes arrive or the
        // transfer ends.
        transfer->waiting_read = responder;
        resume = std::exchange(transfer->paused, false);
      }
    }
    if (resume) {
      // Posted because the handle belongs to the worker. The pause was requested there too, inside
      // a libcurl callback, so this cannot run before that callback has returned. The transfer may
      // have been cancelled meanwhile, hence the lookup.
      post([this, transfer] {
        if (!running_.contains(transfer->easy.get())) return;
        // The time spent waiting for the page is not the connection's.
        transfer->moved_at = std::chrono::steady_clock::now();
        curl_easy_pause(transfer->easy.get(), CURLPAUSE_CONT);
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
      // Covers a transfer that is not in running_ yet: a queued or redirected start_hop() sees the
      // flag and does not start, and finish() does not answer again.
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
        // Taken out in one swap so the operations run without the lock, in the order they were
        // posted, and callers of post() need not wait for them.
        ops.swap(ops_);
      }
      for (auto& op : ops) op();
      int still_running = 0;
      curl_multi_perform(multi_, &still_running);
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        // Both fields are copied first because removing the handle in on_done() invalidates the
        // message.
        CURL* easy = message->easy_handle;
        const CURLcode result = message->data.result;
        on_done(easy, result);
      }
      // Waits at most 1000 ms. A wakeup sent after the operations were taken but before this call
      // makes it return at once, so no posted operation is overlooked.
      curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
  }

  void start_hop(const std::shared_ptr<Transfer>& transfer) {
    Transfer& t = *transfer;
    if (std::lock_guard lock(t.mutex); t.cancelled) return;
    if (auto prepared = prepare_hop(t); !prepared) return finish(t, prepared);
    if (curl_multi_add_handle(multi_, t.easy.get()) != CURLM_OK) {
      return finish(t, failure("the request could not be started"));
    }
    // libcurl holds raw pointers into the transfer while the hop runs; this entry keeps it alive
    // even if cancel() drops it from the table.
    running_[t.easy.get()] = transfer;
  }

  void on_done(CURL* easy, CURLcode result) {
    auto it = running_.find(easy);
    if (it == running_.end()) return;
    std::shared_ptr<Transfer> transfer = it->second;
    curl_multi_remove_handle(multi_, easy);
    running_.erase(it);
    Transfer& t = *transfer;
    // Must come before the result is judged: the header callback ends a redirecting hop on
    // purpose, so libcurl reports an error for it. A stalled hop is likewise ended by its own
    // callback.
    if (t.location) return follow(transfer);
    if (t.stalled) return finish(t, failure(stall_failure(t)));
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
    // Raised before it is compared: with a limit of 20, a count of 20 still passes and 21 fails.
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
    // Without a waiting read the id stays in the table, so that later reads can collect the
    // buffered rest and then learn of the end or the failure.
    if (!read) return;
    if (!chunk.empty()) return read->resolve_bytes(std::move(chunk));
    forget(t.id);
    if (at_end) return read->resolve(nullptr);
    read->reject(failed);
  }

  HttpLimits limits_;
  CURLM* multi_ = nullptr;
  std::mutex ops_mutex_;
  std::vector<std::function<void()>> ops_;
  bool stopping_ = false;
  // Not held together with a transfer's mutex anywhere in this class; keep it so, or two threads
  // taking them in opposite order could deadlock.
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

#pragma once
// One request of the native fetch across its redirects, with the libcurl handle of its
// current hop. The handle's callbacks run on the HTTP worker thread: they collect the
// head, hold the body for the page up to the limit and pause the transfer beyond it.
#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/services/http_client.hpp"

namespace platform::http_detail {

struct EasyFree {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyPtr = std::unique_ptr<CURL, EasyFree>;
using SlistPtr = std::unique_ptr<curl_slist, SlistFree>;

// One request of the page, across its redirects.
struct Transfer {
  std::uint32_t id = 0;
  HttpRequest request;  // as sent on the current hop
  AddressCheck allowed;
  std::size_t max_buffered = 0;
  std::chrono::milliseconds stall_limit{0};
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
  // The bytes sent and received on the current hop when they last changed, and when that was.
  curl_off_t moved = -1;
  std::chrono::steady_clock::time_point moved_at;
  bool stalled = false;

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

// Makes the handle for the transfer's current request (after a redirect, the next one).
Result<void> prepare_hop(Transfer& t);

// The failure of a transfer that `stalled`, as the page sees it.
std::string stall_failure(const Transfer& t);

}  // namespace platform::http_detail

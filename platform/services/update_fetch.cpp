/*
 * Fetches one URL with a blocking libcurl GET and collects the body in memory. update_get first
 * passes the address to check_update_address, then sets up a handle whose write callback, on_body,
 * stops the transfer as soon as body bytes arrive under a status other than 200 or the size limit
 * is passed. A Transfer on update_get's stack is the state they share: the callback records there
 * why it stopped, and update_get turns that into an error text once curl_easy_perform has
 * returned.
 */
#include "platform/services/update_fetch.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

namespace platform {
namespace {

struct EasyFree {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct UrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Checks and downloads run on separate workers, so two first requests can coincide; call_once lets
// one do the global setup while the other waits.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string lower(std::string text) {
  // The lambda takes unsigned char because std::tolower is undefined for negative char values.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool is_loopback(const std::string& host) {
  if (host == "localhost" || host == "[::1]") return true;
  // 127.0.0.0/8, written as four decimal numbers.
  if (host.rfind("127.", 0) != 0) return false;
  int dots = 0;
  for (char c : host) {
    if (c == '.') ++dots;
    else if (c < '0' || c > '9') return false;
  }
  return dots == 3;
}

struct Transfer {
  const UpdateGet* request = nullptr;
  CURL* easy = nullptr;
  UpdateAnswer answer;
  bool started = false;
  std::optional<long> bad_status;
  bool too_large = false;
};

// Runs its work once per transfer. A length of -1 means none was announced. With max_bytes 1000
// and an announced 1500, too_large is set and on_started is not called; a max_bytes of 0 sets no
// limit.
void begin(Transfer& t) {
  if (t.started) return;
  t.started = true;
  curl_off_t length = -1;
  curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  if (length >= 0 && t.request->max_bytes > 0 && static_cast<std::uint64_t>(length) > t.request->max_bytes) {
    t.too_large = true;
    return;
  }
  if (t.request->on_started) {
    t.request->on_started(length >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length))
                                      : std::nullopt);
  }
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  long status = 0;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  if (status != 200) {
    t.bad_status = status;
    return CURL_WRITEFUNC_ERROR;
  }
  begin(t);
  if (t.too_large) return CURL_WRITEFUNC_ERROR;
  // Catches bodies with no announced length: with a limit of 1000 and 900 bytes held, a piece of
  // 200 is refused before it is stored.
  if (t.request->max_bytes > 0 && t.answer.body.size() + n > t.request->max_bytes) {
    t.too_large = true;
    return CURL_WRITEFUNC_ERROR;
  }
  t.answer.body.insert(t.answer.body.end(), data, data + n);
  if (t.request->on_chunk) t.request->on_chunk(n);
  return n;
}

}  // namespace

Result<void> check_update_address(std::string_view url) {
  std::unique_ptr<CURLU, UrlFree> parsed(curl_url());
  const std::string text(url);
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
    return failure("the update address is not valid: " + text);
  }
  char* scheme = nullptr;
  char* host = nullptr;
  curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0);
  curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0);
  // Copying the strings lets both curl allocations be freed before either return. A part that
  // could not be read stays empty and so is refused.
  const std::string s = scheme ? lower(scheme) : std::string();
  const std::string h = host ? lower(host) : std::string();
  curl_free(scheme);
  curl_free(host);
  if (s == "https" || (s == "http" && is_loopback(h))) return success();
  return failure("updates are fetched over https only: " + text);
}

Result<UpdateAnswer> update_get(const UpdateGet& request) {
  if (auto allowed = check_update_address(request.url); !allowed) return allowed.error();
  init_curl_once();
  std::unique_ptr<CURL, EasyFree> easy(curl_easy_init());
  if (!easy) return failure("the HTTP client could not start");
  std::unique_ptr<curl_slist, SlistFree> headers(curl_slist_append(nullptr, ("Accept: " + request.accept).c_str()));
  Transfer t;
  t.request = &request;
  t.easy = easy.get();
  char error[CURL_ERROR_SIZE] = {};
  CURL* e = easy.get();
  curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(e, CURLOPT_USERAGENT, "Brindlemoor updater");
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, 30L);
  // A transfer that stalls for a minute is given up.
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 256L * 1024L);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error);
  const CURLcode code = curl_easy_perform(e);
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &t.answer.status);
  // The recorded reasons come before the curl code, because a stop by on_body also makes
  // curl_easy_perform fail, with a mere write error.
  if (t.bad_status) return failure("the update service answered with status " + std::to_string(*t.bad_status));
  if (t.too_large) return failure("the update is larger than the updater accepts");
  if (code == CURLE_PARTIAL_FILE) return failure("the download ended before it was complete");
  if (code != CURLE_OK) {
    return failure("the update service could not be reached: " +
                   std::string(error[0] != '\0' ? error : curl_easy_strerror(code)));
  }
  if (t.answer.status != 200 && t.answer.status != 204) {
    return failure("the update service answered with status " + std::to_string(t.answer.status));
  }
  // A 200 with an empty body may not reach on_body, so the start is reported here; after a body
  // this call returns at once.
  if (t.answer.status == 200) begin(t);
  if (t.too_large) return failure("the update is larger than the updater accepts");
  return std::move(t.answer);
}

}  // namespace platform

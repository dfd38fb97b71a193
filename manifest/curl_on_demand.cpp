// libcurl, opened when it is first called rather than when the program starts.
//
// With the libraries it brings (two TLS stacks, LDAP, SASL, SSH, RTMP) libcurl is the largest
// part of what the loader maps, relocates and initialises before main() that a plain web view
// window does not, and every later symbol lookup of the process walks past it; yet nothing
// needs it before the page's first HTTP request or address check. So the program links this
// file in its place: each libcurl function the program calls is defined here and forwards to
// the library, opened once with RTLD_LOCAL so that its dependencies stay out of the global
// symbol scope. A libcurl function called anywhere else and missing here fails the link.
// Should the library not open, every call fails as libcurl's own calls fail (a null handle,
// CURLE_FAILED_INIT), and the reason is printed once.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>

namespace {

struct Curl {
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_perform) easy_perform = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_easy_pause) easy_pause = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_easy_strerror) easy_strerror = nullptr;
  decltype(&::curl_multi_init) multi_init = nullptr;
  decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
  decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
  decltype(&::curl_multi_perform) multi_perform = nullptr;
  decltype(&::curl_multi_poll) multi_poll = nullptr;
  decltype(&::curl_multi_wakeup) multi_wakeup = nullptr;
  decltype(&::curl_multi_info_read) multi_info_read = nullptr;
  decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
  decltype(&::curl_slist_append) slist_append = nullptr;
  decltype(&::curl_slist_free_all) slist_free_all = nullptr;
  decltype(&::curl_url) url = nullptr;
  decltype(&::curl_url_set) url_set = nullptr;
  decltype(&::curl_url_get) url_get = nullptr;
  decltype(&::curl_url_cleanup) url_cleanup = nullptr;
  decltype(&::curl_free) free = nullptr;
};

template <typename F>
bool bind(void* library, F& slot, const char* name) {
  slot = reinterpret_cast<F>(dlsym(library, name));
  return slot != nullptr;
}

Curl open_curl() {
  void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "libcurl could not be opened: %s\n", dlerror());
    return {};
  }
  Curl c;
  const bool bound =
      bind(library, c.global_init, "curl_global_init") && bind(library, c.easy_init, "curl_easy_init") &&
      bind(library, c.easy_setopt, "curl_easy_setopt") && bind(library, c.easy_perform, "curl_easy_perform") &&
      bind(library, c.easy_getinfo, "curl_easy_getinfo") && bind(library, c.easy_pause, "curl_easy_pause") &&
      bind(library, c.easy_cleanup, "curl_easy_cleanup") && bind(library, c.easy_strerror, "curl_easy_strerror") &&
      bind(library, c.multi_init, "curl_multi_init") && bind(library, c.multi_add_handle, "curl_multi_add_handle") &&
      bind(library, c.multi_remove_handle, "curl_multi_remove_handle") &&
      bind(library, c.multi_perform, "curl_multi_perform") && bind(library, c.multi_poll, "curl_multi_poll") &&
      bind(library, c.multi_wakeup, "curl_multi_wakeup") && bind(library, c.multi_info_read, "curl_multi_info_read") &&
      bind(library, c.multi_cleanup, "curl_multi_cleanup") && bind(library, c.slist_append, "curl_slist_append") &&
      bind(library, c.slist_free_all, "curl_slist_free_all") && bind(library, c.url, "curl_url") &&
      bind(library, c.url_set, "curl_url_set") && bind(library, c.url_get, "curl_url_get") &&
      bind(library, c.url_cleanup, "curl_url_cleanup") && bind(library, c.free, "curl_free");
  if (!bound) {
    std::fprintf(stderr, "libcurl lacks a function the program calls: %s\n", dlerror());
    return {};
  }
  return c;
}

// Opened by the first caller, whichever thread it runs on; the library stays open.
const Curl& curl() {
  static const Curl opened = open_curl();
  return opened;
}

}  // namespace

extern "C" {

CURLcode curl_global_init(long flags) {
  const auto f = curl().global_init;
  return f != nullptr ? f(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init() {
  const auto f = curl().easy_init;
  return f != nullptr ? f() : nullptr;
}

// The value's type follows from the option's number, as libcurl itself reads it: a long,
// a pointer to data or to a function, or a curl_off_t.
CURLcode curl_easy_setopt(CURL* easy, CURLoption option, ...) {
  const auto f = curl().easy_setopt;
  if (f == nullptr) return CURLE_FAILED_INIT;
  va_list value;
  va_start(value, option);
  CURLcode result;
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    result = f(easy, option, va_arg(value, long));
  } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
    result = f(easy, option, va_arg(value, void*));
  } else if (option < CURLOPTTYPE_OFF_T) {
    result = f(easy, option, va_arg(value, void (*)()));
  } else if (option < CURLOPTTYPE_BLOB) {
    result = f(easy, option, va_arg(value, curl_off_t));
  } else {
    result = f(easy, option, va_arg(value, void*));
  }
  va_end(value);
  return result;
}

CURLcode curl_easy_perform(CURL* easy) {
  const auto f = curl().easy_perform;
  return f != nullptr ? f(easy) : CURLE_FAILED_INIT;
}

// Every piece of information is written through one pointer.
CURLcode curl_easy_getinfo(CURL* easy, CURLINFO info, ...) {
  const auto f = curl().easy_getinfo;
  if (f == nullptr) return CURLE_FAILED_INIT;
  va_list value;
  va_start(value, info);
  void* into = va_arg(value, void*);
  va_end(value);
  return f(easy, info, into);
}

CURLcode curl_easy_pause(CURL* easy, int bitmask) {
  const auto f = curl().easy_pause;
  return f != nullptr ? f(easy, bitmask) : CURLE_FAILED_INIT;
}

void curl_easy_cleanup(CURL* easy) {
  if (const auto f = curl().easy_cleanup) f(easy);
}

const char* curl_easy_strerror(CURLcode code) {
  const auto f = curl().easy_strerror;
  return f != nullptr ? f(code) : "libcurl could not be opened";
}

CURLM* curl_multi_init() {
  const auto f = curl().multi_init;
  return f != nullptr ? f() : nullptr;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* easy) {
  const auto f = curl().multi_add_handle;
  return f != nullptr ? f(multi, easy) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* easy) {
  const auto f = curl().multi_remove_handle;
  return f != nullptr ? f(multi, easy) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
  const auto f = curl().multi_perform;
  return f != nullptr ? f(multi, running) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_poll(CURLM* multi, struct curl_waitfd extra[], unsigned int extra_count, int timeout_ms,
                          int* ready) {
  const auto f = curl().multi_poll;
  return f != nullptr ? f(multi, extra, extra_count, timeout_ms, ready) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_wakeup(CURLM* multi) {
  const auto f = curl().multi_wakeup;
  return f != nullptr ? f(multi) : CURLM_INTERNAL_ERROR;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* left) {
  const auto f = curl().multi_info_read;
  return f != nullptr ? f(multi, left) : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
  const auto f = curl().multi_cleanup;
  return f != nullptr ? f(multi) : CURLM_INTERNAL_ERROR;
}

struct curl_slist* curl_slist_append(struct curl_slist* list, const char* text) {
  const auto f = curl().slist_append;
  return f != nullptr ? f(list, text) : nullptr;
}

void curl_slist_free_all(struct curl_slist* list) {
  if (const auto f = curl().slist_free_all) f(list);
}

CURLU* curl_url() {
  const auto f = curl().url;
  return f != nullptr ? f() : nullptr;
}

CURLUcode curl_url_set(CURLU* url, CURLUPart part, const char* content, unsigned int flags) {
  const auto f = curl().url_set;
  return f != nullptr ? f(url, part, content, flags) : CURLUE_OUT_OF_MEMORY;
}

CURLUcode curl_url_get(CURLU* url, CURLUPart part, char** content, unsigned int flags) {
  const auto f = curl().url_get;
  return f != nullptr ? f(url, part, content, flags) : CURLUE_OUT_OF_MEMORY;
}

void curl_url_cleanup(CURLU* url) {
  if (const auto f = curl().url_cleanup) f(url);
}

void curl_free(void* p) {
  if (const auto f = curl().free) f(p);
}

}  // extern "C"

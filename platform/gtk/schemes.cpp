#include "platform/gtk/schemes.hpp"

#include <libsoup/soup.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string_view>

#include "manifest/address_origin.hpp"
#include "manifest/asset_serving.hpp"
#include "manifest/prefetched_assets.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/main_thread.hpp"

namespace platform::gtk {
namespace {

// A request body above this is refused rather than held in memory.
constexpr gsize MAX_IPC_BODY = 256u * 1024u * 1024u;

void finish(WebKitURISchemeRequest* request, int status, std::string_view content_type,
            const std::vector<std::pair<std::string, std::string>>& headers, GBytes* body) {
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body));
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(body))));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
  const std::string type(content_type);
  webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
  SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  bool has_type = false;
  for (const auto& [name, value] : headers) {
    soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) has_type = true;
  }
  // The page only sees the type through the HTTP headers.
  if (!has_type) soup_message_headers_append(soup_headers, "Content-Type", type.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), soup_headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

struct AppFiles {
  const manifest::AppManifest& manifest;
  manifest::PrefetchedAssets assets{manifest.assets};
};

void serve_app_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* files = static_cast<AppFiles*>(data);
  const auto& manifest = files->manifest;
  // Serve by the path as the address carries it (escapes intact); the serving decodes.
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  std::string_view rest(uri);
  if (auto scheme_end = rest.find("://"); scheme_end != std::string_view::npos) {
    rest.remove_prefix(scheme_end + 3);
    auto path_start = rest.find_first_of("/?#");
    rest = path_start == std::string_view::npos ? std::string_view("/") : rest.substr(path_start);
  }
  auto answer = manifest::serve_asset(manifest.assets, manifest.content_security_policy, APP_ORIGIN, rest,
                                      [files](std::string_view key) { return files->assets.load(key); });
  GBytesPtr body(g_bytes_new(answer.body.data(), answer.body.size()));
  finish(request, answer.status, answer.content_type, answer.headers, body.get());
}

// Answers one ipc call once, on the main thread, whichever thread answers it. The request
// is let go on the main thread too, by the answer that takes it there.
class SchemeResponder final : public InvokeResponder {
 public:
  explicit SchemeResponder(WebKitURISchemeRequest* request, std::string origin)
      : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)), GObjectUnref{}), origin_(std::move(origin)) {}
  ~SchemeResponder() override {
    // Dropped without an answer: the page must not wait for ever.
    if (!answered_.exchange(true)) {
      post_to_main([request = std::move(request_), origin = origin_] {
        answer(request.get(), origin, 400, "text/plain; charset=utf-8", "the call was dropped");
      });
    }
  }

  void resolve(nlohmann::json value) override {
    deliver(200, "application/json", value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
  void resolve_bytes(Bytes bytes) override {
    deliver(200, "application/octet-stream", std::string(bytes.begin(), bytes.end()));
  }
  void reject(std::string message) override { deliver(400, "text/plain; charset=utf-8", std::move(message)); }

 private:
  static void answer(WebKitURISchemeRequest* request, const std::string& origin, int status, const char* type,
                     const std::string& body) {
    GBytesPtr bytes(g_bytes_new(body.data(), body.size()));
    finish(request, status, type,
           {{"Access-Control-Allow-Origin", origin}, {"Cache-Control", "no-store"}}, bytes.get());
  }

  void deliver(int status, const char* type, std::string body) {
    if (answered_.exchange(true)) return;
    post_to_main([request = std::move(request_), origin = origin_, status, type, body = std::move(body)] {
      answer(request.get(), origin, status, type, body);
    });
  }

  std::shared_ptr<WebKitURISchemeRequest> request_;
  std::string origin_;
  std::atomic<bool> answered_{false};
};

bool read_body(WebKitURISchemeRequest* request, Bytes& out) {
  GObjectPtr<GInputStream> stream(webkit_uri_scheme_request_get_http_body(request));
  if (!stream) return true;
  guint8 chunk[64 * 1024];
  for (;;) {
    GError* error = nullptr;
    gssize n = g_input_stream_read(stream.get(), chunk, sizeof chunk, nullptr, &error);
    if (n < 0) {
      GErrorPtr owned(error);
      return false;
    }
    if (n == 0) return true;
    if (out.size() + static_cast<gsize>(n) > MAX_IPC_BODY) return false;
    out.insert(out.end(), chunk, chunk + n);
  }
}

struct IpcContext {
  IpcDispatch dispatch;
};

void serve_ipc_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* context = static_cast<IpcContext*>(data);
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  // The caller is the document that sent the call, as the web engine names it in the
  // request (a page cannot set this header), not whatever address the view shows: while
  // the view goes from one document to the next, the two differ.
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* sent_by = headers != nullptr ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  const std::string origin = sent_by != nullptr ? origin_of(sent_by) : std::string();
  auto responder = std::make_shared<SchemeResponder>(request, origin);

  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (method != nullptr && g_ascii_strcasecmp(method, "OPTIONS") == 0) {
    responder->resolve(nullptr);
    return;
  }
  if (view == nullptr || method == nullptr || g_ascii_strcasecmp(method, "POST") != 0) {
    responder->reject("the channel takes POST requests from a page");
    return;
  }

  // Carried as it came: the channel reads the name, the body and the named values.
  ChannelRequest call;
  const char* path = webkit_uri_scheme_request_get_path(request);
  call.path = path != nullptr ? path : "";
  call.origin = origin;
  if (!read_body(request, call.body)) {
    responder->reject("the call's body could not be read");
    return;
  }
  if (const char* type = headers != nullptr ? soup_message_headers_get_one(headers, "Content-Type") : nullptr) {
    call.content_type = type;
  }
  if (const char* named = headers != nullptr ? soup_message_headers_get_one(headers, "Brindlemoor-Args") : nullptr) {
    call.named_values = named;
  }
  context->dispatch(view, std::move(call), responder);
}

}  // namespace

// The same rule as the navigation policy's, so a page the view follows is a page whose
// calls are its own.
std::string origin_of(const char* uri) {
  if (uri == nullptr) return {};
  return manifest::origin_of(uri).value_or(std::string());
}

void register_app_scheme(WebKitWebContext* context, const manifest::AppManifest& manifest) {
  // The files start decoding now, while the web processes start.
  webkit_web_context_register_uri_scheme(context, APP_SCHEME, serve_app_request, new AppFiles{manifest},
                                         [](gpointer data) { delete static_cast<AppFiles*>(data); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, APP_SCHEME);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, APP_SCHEME);
}

void register_ipc_scheme(WebKitWebContext* context, IpcDispatch dispatch) {
  auto* ipc = new IpcContext{std::move(dispatch)};
  webkit_web_context_register_uri_scheme(
      context, IPC_SCHEME, serve_ipc_request, ipc, [](gpointer data) { delete static_cast<IpcContext*>(data); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, IPC_SCHEME);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, IPC_SCHEME);
}

}  // namespace platform::gtk

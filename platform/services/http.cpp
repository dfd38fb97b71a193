#include "platform/services/http.hpp"

#include "platform/services/service_args.hpp"

namespace platform {
namespace {

Result<HeaderList> read_headers(const ServiceArgs& args) {
  HeaderList headers;
  auto it = args.all().find("headers");
  if (it == args.all().end() || it->is_null()) return headers;
  if (!it->is_array()) return args.invalid("headers", "expected a sequence of [name, value] pairs");
  for (const auto& pair : *it) {
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
      return args.invalid("headers", "expected a sequence of [name, value] pairs");
    }
    headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
  }
  return headers;
}

class HttpService final : public Service {
 public:
  explicit HttpService(HttpLimits limits) : limits_(limits) {}
  std::string_view name() const override { return "http"; }

  Result<void> start(ServiceHost& host) override {
    host.register_command("plugin:http|fetch", [this](App&, const InvokeRequest& call, const Responder& r) {
      fetch(call, r);
      return true;
    });
    host.register_command("plugin:http|fetch_send", [this](App&, const InvokeRequest& call, const Responder& r) {
      if (auto rid = ServiceArgs(call, "fetch_send").u32("rid")) client().send(*rid, r);
      else r->reject(rid.error().message);
      return true;
    });
    host.register_command("plugin:http|fetch_read_body", [this](App&, const InvokeRequest& call, const Responder& r) {
      if (auto rid = ServiceArgs(call, "fetch_read_body").u32("rid")) client().read_body(*rid, r);
      else r->reject(rid.error().message);
      return true;
    });
    for (const char* command : {"fetch_cancel", "fetch_cancel_body"}) {
      host.register_command(std::string("plugin:http|") + command,
                            [this, command](App&, const InvokeRequest& call, const Responder& r) {
                              if (auto rid = ServiceArgs(call, command).u32("rid")) {
                                client().cancel(*rid);
                                r->resolve(nullptr);
                              } else {
                                r->reject(rid.error().message);
                              }
                              return true;
                            });
    }
    return success();
  }

 private:
  // Started with the first request, so a run without one has no worker thread.
  HttpClient& client() {
    if (!client_) client_ = std::make_unique<HttpClient>(limits_);
    return *client_;
  }

  void fetch(const InvokeRequest& call, const Responder& r) {
    const ServiceArgs args(call, "fetch");
    HttpRequest request;
    auto method = args.string("method");
    auto url = args.string("url");
    auto headers = read_headers(args);
    if (!method) return r->reject(method.error().message);
    if (!url) return r->reject(url.error().message);
    if (!headers) return r->reject(headers.error().message);
    request.method = std::move(*method);
    request.url = std::move(*url);
    request.headers = std::move(*headers);
    if (const auto* bytes = std::get_if<Bytes>(&call.payload)) request.body = *bytes;
    auto id = client().fetch(std::move(request), [grants = call.grants](std::string_view address) {
      return grants.allows_address(address);
    });
    if (!id) return r->reject(id.error().message);
    r->resolve(*id);
  }

  HttpLimits limits_;
  std::unique_ptr<HttpClient> client_;
};

}  // namespace

std::unique_ptr<Service> make_http_service(HttpLimits limits) { return std::make_unique<HttpService>(limits); }

}  // namespace platform

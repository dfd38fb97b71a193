/*
 * Exposes the HTTP client to the page as a set of "plugin:http|" commands. The fetch command
 * copies its arguments into a request and answers with an id; the send, read and cancel commands
 * then name that id as their rid. Send and read hand their responder to the client, which may keep
 * it until data arrives, while fetch and cancel answer from their return value. The handlers
 * capture this, so the service must outlive them.
 */
#include "platform/services/http.hpp"

namespace platform {
namespace {

constexpr const char* HEADERS_EXPECTED = "expected a sequence of [name, value] pairs";

// The size is tested before the elements are indexed, so an array of one fails here. fetch()
// relies on this when it takes both strings unchecked.
bool is_header_pair(const nlohmann::json& pair) {
  return pair.is_array() && pair.size() == 2 && pair[0].is_string() && pair[1].is_string();
}

const ValueType HEADER_LIST = ValueType::custom([](const nlohmann::json& value) -> Result<void> {
  if (!value.is_array()) return failure(HEADERS_EXPECTED);
  for (const auto& pair : value) {
    if (!is_header_pair(pair)) return failure(HEADERS_EXPECTED);
  }
  return success();
});

class HttpService final : public Service {
 public:
  explicit HttpService(HttpLimits limits) : limits_(limits) {}
  std::string_view name() const override { return "http"; }

  // The commands return at once; the transfers run on the client's own thread, which
  // answers from there.
  std::vector<Command> commands() override {
    const Arguments by_rid = Arguments::json({{"rid", ValueType::u32()}});
    std::vector<Command> commands = {
        {"plugin:http|fetch",
         Arguments::json_or_bytes({{"method", ValueType::string()},
                                   {"url", ValueType::string()},
                                   {"headers", HEADER_LIST, Presence::Optional}}),
         Thread::main(), answer_with([this](const Call& call) { return fetch(call); })},
        {"plugin:http|fetch_send", by_rid, Thread::main(),
         [this](const Call& call, const Responder& r) { client().send(call.args.get<std::uint32_t>("rid"), r); }},
        {"plugin:http|fetch_read_body", by_rid, Thread::main(),
         [this](const Call& call, const Responder& r) { client().read_body(call.args.get<std::uint32_t>("rid"), r); }},
    };
    // A response's bodyRid is the id of its transfer, so cancelling the request and cancelling its
    // body are the same operation.
    for (const char* command : {"fetch_cancel", "fetch_cancel_body"}) {
      commands.push_back({std::string("plugin:http|") + command, by_rid, Thread::main(),
                          answer_with([this](const Call& call) -> Result<nlohmann::json> {
                            client().cancel(call.args.get<std::uint32_t>("rid"));
                            return nullptr;
                          })});
    }
    return commands;
  }

 private:
  // Started with the first request, so a run without one has no worker thread.
  HttpClient& client() {
    if (!client_) client_ = std::make_unique<HttpClient>(limits_);
    return *client_;
  }

  Result<nlohmann::json> fetch(const Call& call) {
    HttpRequest request;
    request.method = call.args.get<std::string>("method");
    request.url = call.args.get<std::string>("url");
    if (const auto* headers = call.args.find("headers")) {
      for (const auto& pair : *headers) {
        request.headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
      }
    }
    if (const Bytes* body = call.args.bytes()) request.body = *body;
    // The grants are captured by value because the check is kept with the transfer and asked again
    // on the worker thread for each redirect, when this call may be long over.
    auto id = client().fetch(std::move(request), [grants = call.grants](std::string_view address) {
      return grants.allows_address(address);
    });
    if (!id) return id.error();
    return *id;
  }

  HttpLimits limits_;
  std::unique_ptr<HttpClient> client_;
};

}  // namespace

std::unique_ptr<Service> make_http_service(HttpLimits limits) { return std::make_unique<HttpService>(limits); }

}  // namespace platform

/*
 * Turns a page's request into a handler call. call() decodes the name and catches what is thrown
 * on the calling thread; dispatch() rejects at the first check that fails, and run() either calls
 * the handler at once or queues it on a worker built by the constructor. Queued handlers have
 * their own catch, since they run outside call().
 */
#include "platform/channel/channel.hpp"

#include <cctype>
#include <exception>
#include <span>

namespace platform {
namespace {

using nlohmann::json;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Nothing for a broken escape or an escaped NUL, which no name or JSON text holds.
std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // A "%" needs two characters after it: "%4" ends here, while "%41" goes on.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hex_value(text[i + 1]), low = hex_value(text[i + 2]);
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

// The media type of a Content-Type value, lower case, without its parameters.
std::string media_type(std::string_view content_type) {
  content_type = content_type.substr(0, content_type.find(';'));
  while (!content_type.empty() && std::isspace(static_cast<unsigned char>(content_type.front()))) {
    content_type.remove_prefix(1);
  }
  while (!content_type.empty() && std::isspace(static_cast<unsigned char>(content_type.back()))) {
    content_type.remove_suffix(1);
  }
  std::string out(content_type);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Counted on the text, before anything is built from it.
bool nested_too_deep(std::span<const char> text) {
  // Brackets inside strings do not count, and a backslash hides the quote after it, so the JSON
  // string "\"[" adds no depth.
  std::size_t depth = 0;
  bool in_string = false, escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > MAX_ARGUMENT_DEPTH) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // The test for depth > 0 keeps a stray closer from wrapping the unsigned count; the parser
      // rejects such text later.
      --depth;
    }
  }
  return false;
}

// A JSON text of the page's, or the reason it is none.
Result<json> parse_json(std::span<const char> text, const char* what) {
  if (nested_too_deep(text)) {
    return failure(std::string(what) + " are nested more than " + std::to_string(MAX_ARGUMENT_DEPTH) + " deep");
  }
  // With exceptions off, malformed or empty text comes back as a discarded value instead of a
  // throw.
  json parsed = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return failure(std::string(what) + " are not JSON");
  return parsed;
}

// Takes the request by reference because a bytes body is moved out of it; the window label and
// origin stay for dispatch() to use afterwards.
Result<Payload> read_payload(ChannelRequest& request) {
  const std::string type = media_type(request.content_type);
  if (type == "application/json") {
    const auto* text = reinterpret_cast<const char*>(request.body.data());
    auto parsed = parse_json(std::span<const char>(text, request.body.size()), "the call's arguments");
    if (!parsed) return parsed.error();
    // Any JSON value passes here; whether it suits the command is left to Args::read.
    return Payload(std::move(*parsed));
  }
  if (type == "application/octet-stream") {
    // Without the header, named keeps its default, an empty object.
    BytesPayload payload{std::move(request.body)};
    if (request.named_values) {
      auto decoded = percent_decode(*request.named_values);
      if (!decoded) return failure("the call's named values are not percent-encoded JSON");
      auto parsed = parse_json(std::span<const char>(decoded->data(), decoded->size()), "the call's named values");
      if (!parsed) return parsed.error();
      if (!parsed->is_object()) return failure("the call's named values are not a JSON object");
      payload.named = std::move(*parsed);
    }
    return Payload(std::move(payload));
  }
  return failure("the call's body is neither application/json nor application/octet-stream");
}

void answer_failure(const Responder& responder, const std::string& command, const char* what) {
  responder->reject("command " + command + " failed in the shell" + (what != nullptr ? std::string(": ") + what : ""));
}

}  // namespace

Channel::Channel(App& app, CommandTable table, std::string page_origin)
    : app_(app), table_(std::move(table)), page_origin_(std::move(page_origin)) {
  // Commands naming the same worker share one thread and so run in order among themselves. The map
  // is filled only here, so run() finds every worker it asks for.
  for (const auto& [name, command] : table_.all()) {
    if (!command.thread.worker.empty() && !workers_.contains(command.thread.worker)) {
      workers_.emplace(command.thread.worker, std::make_unique<BlockingWorker>());
    }
  }
}

// Can block: each worker's destructor runs its queued tasks and joins its thread.
Channel::~Channel() = default;

void Channel::call(ChannelRequest request, Responder responder) noexcept {
  // Declared outside the try so the catch blocks can name the command, and a copy because the
  // request is moved away below.
  std::string name;
  try {
    std::string_view path = request.path;
    if (path.starts_with('/')) path.remove_prefix(1);
    // An address that is not a name still gets the answer any unknown name gets.
    name = percent_decode(path).value_or(std::string(path));
    dispatch(name, std::move(request), responder);
  } catch (const std::exception& e) {
    answer_failure(responder, name, e.what());
  } catch (...) {
    answer_failure(responder, name, nullptr);
  }
}

// For names without the service prefix the origin is compared before the lookup, so another origin
// gets the same text whether or not the command exists.
void Channel::dispatch(const std::string& name, ChannelRequest request, const Responder& responder) {
  manifest::ServiceCommandGrants grants;
  if (name.starts_with("plugin:")) {
    auto allowed = app_.manifest().capability.check(name, request.window_label, request.origin);
    if (!allowed) return responder->reject("Command " + name + " not allowed by ACL");
    grants = std::move(*allowed);
  } else if (request.origin != page_origin_) {
    // The program's own commands have no permission list: only its own page calls them.
    return responder->reject("Command " + name + " not allowed by ACL");
  }
  const Command* command = table_.find(name);
  if (command == nullptr) return responder->reject("Command " + name + " not found");

  // The body is read only after the access check and the lookup, so a refused call costs no
  // parsing.
  auto payload = read_payload(request);
  if (!payload) return responder->reject(payload.error().message);
  auto args = Args::read(command->arguments, short_name(name), std::move(*payload));
  if (!args) return responder->reject(args.error().message);

  run(*command,
      Call{app_, name, std::move(request.window_label), std::move(request.origin), std::move(grants),
           std::move(*args)},
      responder);
}

void Channel::run(const Command& command, Call call, const Responder& responder) {
  if (command.thread.worker.empty()) {
    // A throw here unwinds to the catch blocks in call().
    command.handler(call, responder);
    return;
  }
  // The command can be held by reference because the table does not change after construction and
  // outlives the workers. The call and the responder belong to the task, which may run after this
  // method has returned.
  workers_.at(command.thread.worker)->run([&command, call = std::move(call), responder] {
    // The worker's loop catches nothing, so an exception leaving this task would end the process.
    try {
      command.handler(call, responder);
    } catch (const std::exception& e) {
      answer_failure(responder, call.command, e.what());
    } catch (...) {
      answer_failure(responder, call.command, nullptr);
    }
  });
}

}  // namespace platform

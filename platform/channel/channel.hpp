#pragma once
// The one entry of every call from a page. The toolkit's side carries a request here as
// it came and carries the answer back; everything between happens here, in this order:
//   1. the command's name from the address,
//   2. the access check: a service command as the capability allows it, the program's
//      own commands from the page's own origin ("Command <name> not allowed by ACL"),
//   3. the command from the table ("Command <name> not found"),
//   4. the body by its content type: a JSON object, or bytes with their named values,
//   5. the arguments, read against the command's description,
//   6. the handler, on the command's thread; whatever it throws becomes a failure text.
// A call that fails a step is answered with its failure text and goes no further.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/app.hpp"
#include "platform/channel/command.hpp"
#include "platform/channel/blocking_worker.hpp"

namespace platform {

// One call as the transport received it, nothing read yet.
struct ChannelRequest {
  std::string path;          // the address's path: "/" and the command's name, percent-encoded
  std::string window_label;  // the window whose web view made the call
  std::string origin;        // the calling document's origin, as the web engine named it
  std::string content_type;  // the Content-Type header; empty when there was none
  std::optional<std::string> named_values;  // the Brindlemoor-Args header, when sent
  Bytes body;
};

// JSON nested deeper than this is refused before it is parsed.
inline constexpr std::size_t MAX_ARGUMENT_DEPTH = 64;

class Channel {
 public:
  Channel(App& app, CommandTable table, std::string page_origin);
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Answers every call exactly once, whatever it holds; never throws.
  void call(ChannelRequest request, Responder responder) noexcept;

  const CommandTable& table() const { return table_; }

 private:
  void dispatch(const std::string& name, ChannelRequest request, const Responder& responder);
  void run(const Command& command, Call call, const Responder& responder);

  App& app_;
  CommandTable table_;
  std::string page_origin_;
  // After the table: the workers finish what they hold before the table goes.
  std::map<std::string, std::unique_ptr<BlockingWorker>, std::less<>> workers_;
};

}  // namespace platform

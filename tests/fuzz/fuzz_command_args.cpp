// The page's arguments to the program's own commands: any JSON, any bytes. Every call
// must end in an answer or a refusal, never a crash or a runaway allocation.
#include <cstddef>
#include <cstdint>

#include "../src/fakes.hpp"
#include "platform/channel/channel.hpp"
#include "src/commands.hpp"

namespace {

struct Silent final : platform::InvokeResponder {
  void resolve(nlohmann::json) override {}
  void resolve_bytes(platform::Bytes) override {}
  void reject(std::string) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fakes::FakeApp* app = [] {
    auto* a = new fakes::FakeApp();
    a->add_window();
    a->tray = std::make_unique<fakes::FakeTray>();
    a->tray->id_ = "main";
    return a;
  }();
  static platform::Channel* channel = [] {
    auto table = platform::make_command_table(brindlemoor::own_commands(), {});
    return new platform::Channel(*app, std::move(*table), "app://localhost");
  }();
  auto payload = nlohmann::json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
  (void)brindlemoor::deserialize_unread_groups(payload);
  auto responder = std::make_shared<Silent>();
  for (const char* command : {"sync_tray", "set_sends_pending", "set_appearance", "set_taskbar_badge"}) {
    platform::ChannelRequest call;
    call.path = std::string("/") + command;
    call.window_label = "main";
    call.origin = "app://localhost";
    call.content_type = payload.is_discarded() ? "application/octet-stream" : "application/json";
    call.body.assign(data, data + size);
    channel->call(std::move(call), responder);
  }
  return 0;
}

// The page's arguments to the program's own commands: any JSON, any bytes. Every call
// must end in an answer or a refusal, never a crash or a runaway allocation.
#include <cstddef>
#include <cstdint>

#include "../src/fakes.hpp"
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
  auto payload = nlohmann::json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
  (void)brindlemoor::deserialize_unread_groups(payload);
  auto responder = std::make_shared<Silent>();
  for (const char* command : {"sync_tray", "set_sends_pending", "set_appearance", "set_taskbar_badge"}) {
    platform::InvokeRequest call;
    call.command = command;
    if (payload.is_discarded()) {
      call.payload = platform::Bytes(data, data + size);
    } else {
      call.payload = payload;
    }
    brindlemoor::invoke_handler(*app, call, responder);
  }
  return 0;
}

// The whole entry of the page's calls: any command name, content type, named values and
// body, from the program's window or another, through the access check, the argument
// reader and the handlers of every service that runs without a display, on fakes of the
// desktop's side. Every call must be answered exactly once, and nothing may crash,
// leak, or touch anything outside this run's own folder and fakes.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "../src/fakes.hpp"
#include "platform/channel/channel.hpp"
#include "platform/services/autostart.hpp"
#include "platform/services/clipboard.hpp"
#include "platform/services/deep_link.hpp"
#include "platform/services/dialog.hpp"
#include "platform/services/event.hpp"
#include "platform/services/fs.hpp"
#include "platform/services/http.hpp"
#include "platform/services/image.hpp"
#include "platform/services/notification.hpp"
#include "platform/services/opener.hpp"
#include "platform/services/process.hpp"
#include "platform/services/resources.hpp"
#include "platform/services/updater.hpp"
#include "platform/services/app_commands.hpp"
#include "platform/services/webview_commands.hpp"
#include "src/commands.hpp"

namespace {

using platform::failure;
using platform::Result;
using platform::success;

// A call that gets no answer within the time-out, or a refusal without a text, ends the
// run. (A second answer is dropped by the transport's responder, as its contract says.)
class Counted final : public platform::InvokeResponder {
 public:
  void resolve(nlohmann::json) override { note(); }
  void resolve_bytes(platform::Bytes) override { note(); }
  void reject(std::string message) override {
    if (message.empty()) {
      std::fprintf(stderr, "a call was refused without a text\n");
      std::abort();
    }
    note();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    if (!done_.wait_for(lock, std::chrono::seconds(20), [this] { return answers_ > 0; })) {
      std::fprintf(stderr, "a call got no answer\n");
      std::abort();
    }
  }

 private:
  void note() {
    std::lock_guard lock(mutex_);
    ++answers_;
    done_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable done_;
  int answers_ = 0;
};

struct NoLauncher final : platform::OpenerLauncher {
  Result<void> open_default(const std::string&) override { return success(); }
  bool has_program(const std::string&) override { return true; }
  Result<void> spawn(const std::vector<std::string>&) override { return success(); }
};

// The member cancels every dialog at once.
struct CancelledDialog final : platform::SaveDialog {
  void ask(platform::App&, platform::SaveDialogOptions, std::function<void(std::optional<std::string>)> done) override {
    done(std::nullopt);
  }
};

struct NoClipboard final : platform::ClipboardWriter {
  Result<void> write_image(const manifest::RgbaImage&) override { return success(); }
};

class Host final : public platform::ServiceHost {
 public:
  explicit Host(fakes::FakeApp& app) : app_(app) {}
  platform::App& app() override { return app_; }
  void on_window_created(std::function<void(platform::Window&)>) override {}
  void on_window_event(std::function<void(platform::Window&, const platform::WindowEvent&)>) override {}
  void on_run_event(std::function<void(const platform::RunEvent&)>) override {}

 private:
  fakes::FakeApp& app_;
};

struct Shell {
  fakes::FakeApp app;
  std::vector<std::unique_ptr<platform::Service>> services;
  std::unique_ptr<platform::Channel> channel;
  platform::EventService* events = nullptr;
  std::vector<std::string> names;  // every name the table and the capability know

  Shell() {
    // The start-at-login entry goes into this run's own folder, not the user's.
    const auto config = app.owned_ / "config";
    std::filesystem::create_directories(config);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    app.add_window();
    app.tray = std::make_unique<fakes::FakeTray>();
    app.tray->id_ = "main";
    // Nothing leaves this computer: no update server, and no address the page may fetch.
    app.manifest_.plugins["updater"] = {{"endpoints", nlohmann::json::array()}, {"pubkey", ""}};
    for (auto& [name, entries] : app.manifest_.capability.commands) {
      if (name.starts_with("plugin:http|")) {
        for (auto& entry : entries) entry.scope = manifest::CommandScope{};
      }
    }
    services.push_back(platform::make_app_service());
    auto event_service = std::make_unique<platform::EventService>([](const std::string&, const std::string&) {});
    events = event_service.get();
    services.push_back(std::move(event_service));
    services.push_back(platform::make_image_service());
    services.push_back(platform::make_resources_service());
    services.push_back(platform::make_webview_service());
    services.push_back(std::make_unique<platform::DeepLinkService>());
    services.push_back(platform::make_http_service());
    services.push_back(platform::make_opener_service(std::make_unique<NoLauncher>()));
    services.push_back(platform::make_notification_service());
    services.push_back(platform::make_autostart_service());
    services.push_back(platform::make_updater_service());
    services.push_back(platform::make_process_service());
    services.push_back(platform::make_dialog_service(std::make_unique<CancelledDialog>()));
    services.push_back(platform::make_fs_service());
    services.push_back(platform::make_clipboard_service(std::make_unique<NoClipboard>()));
    Host host(app);
    std::vector<platform::Service*> all;
    for (auto& service : services) {
      if (!service->start(host)) std::abort();
      all.push_back(service.get());
    }
    auto table = platform::make_command_table(brindlemoor::own_commands(), all);
    if (!table) std::abort();
    for (const auto& [name, command] : table->all()) names.push_back(name);
    for (const auto& [name, entries] : app.manifest_.capability.commands) {
      if (!table->find(name)) names.push_back(name);
    }
    channel = std::make_unique<platform::Channel>(app, std::move(*table), "app://localhost");
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Shell* shell = new Shell();
  FuzzedDataProvider input(data, size);

  platform::ChannelRequest call;
  const auto which = input.ConsumeIntegral<std::uint8_t>();
  call.path = which < shell->names.size() ? "/" + shell->names[which] : input.ConsumeRandomLengthString(64);
  static const char* const TYPES[] = {"application/json", "application/octet-stream", "application/json; charset=utf-8",
                                      "text/plain;charset=UTF-8", ""};
  const auto type = input.ConsumeIntegralInRange<std::size_t>(0, std::size(TYPES));
  call.content_type = type < std::size(TYPES) ? TYPES[type] : input.ConsumeRandomLengthString(40);
  // Mostly the program's own page in its window; now and then someone else.
  const auto caller = input.ConsumeIntegralInRange<int>(0, 7);
  call.window_label = caller == 6 ? "other" : "main";
  call.origin = caller == 7 ? "https://elsewhere.example" : "app://localhost";
  if (input.ConsumeBool()) call.named_values = input.ConsumeRandomLengthString(256);
  const auto body = input.ConsumeRemainingBytes<std::uint8_t>();
  call.body.assign(body.begin(), body.end());

  auto responder = std::make_shared<Counted>();
  shell->channel->call(std::move(call), responder);
  responder->wait();

  // What the fakes record is let go, and the page's listeners with them as a reload
  // would, so a long run does not grow.
  shell->events->forget_window("main");
  shell->app.exits.clear();
  shell->app.emitted.clear();
  shell->app.notifier_.shown.clear();
  return 0;
}

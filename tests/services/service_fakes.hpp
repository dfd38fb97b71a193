#pragma once
// Driving a service as the shell does: a host that starts it and calls its commands
// through the channel, and a responder whose one answer a test waits for (never longer
// than a time-out).
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/builder.hpp"
#include "platform/channel/channel.hpp"
#include "tests/src/fakes.hpp"

namespace service_fakes {

struct Answer {
  enum class Kind { None, Value, Bytes, Failure } kind = Kind::None;
  nlohmann::json value;
  platform::Bytes bytes;
  std::string failure;
};

class FakeResponder final : public platform::InvokeResponder {
 public:
  void resolve(nlohmann::json value) override { set({Answer::Kind::Value, std::move(value), {}, {}}); }
  void resolve_bytes(platform::Bytes bytes) override { set({Answer::Kind::Bytes, nullptr, std::move(bytes), {}}); }
  void reject(std::string message) override { set({Answer::Kind::Failure, nullptr, {}, std::move(message)}); }

  Answer wait(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    if (!done_.wait_for(lock, timeout, [this] { return answer_.has_value(); })) {
      ADD_FAILURE() << "no answer within the time-out";
      return {};
    }
    return *answer_;
  }
  bool answered() {
    std::lock_guard lock(mutex_);
    return answer_.has_value();
  }

 private:
  void set(Answer answer) {
    std::lock_guard lock(mutex_);
    if (answer_) {
      ADD_FAILURE() << "answered twice";
      return;
    }
    answer_ = std::move(answer);
    done_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable done_;
  std::optional<Answer> answer_;
};

// Calls go through the program's one entry, as the page makes them: from the window
// "main" and the page's own origin unless a request says otherwise.
class FakeHost final : public platform::ServiceHost {
 public:
  fakes::FakeApp app_;

  platform::App& app() override { return app_; }
  void on_window_created(std::function<void(platform::Window&)>) override {}
  void on_window_event(std::function<void(platform::Window&, const platform::WindowEvent&)>) override {}
  void on_run_event(std::function<void(const platform::RunEvent&)>) override {}

  // Starts the services as the shell does and opens the channel with their commands and
  // the program's own `commands`.
  void serve(std::vector<platform::Service*> services, std::vector<platform::Command> commands = {}) {
    for (auto* service : services) ASSERT_TRUE(service->start(*this).ok()) << service->name();
    auto table = platform::make_command_table(std::move(commands), services);
    ASSERT_TRUE(table.ok()) << table.error().message;
    channel_ = std::make_unique<platform::Channel>(app_, std::move(*table), "app://localhost");
  }

  static platform::ChannelRequest request(const std::string& command) {
    platform::ChannelRequest request;
    request.path = "/" + command;
    request.window_label = "main";
    request.origin = "app://localhost";
    return request;
  }
  static platform::ChannelRequest json_request(const std::string& command, const nlohmann::json& args) {
    auto call = request(command);
    call.content_type = "application/json";
    const std::string text = args.dump();
    call.body.assign(text.begin(), text.end());
    return call;
  }
  static platform::ChannelRequest bytes_request(const std::string& command, platform::Bytes bytes,
                                                const std::optional<nlohmann::json>& named = std::nullopt) {
    auto call = request(command);
    call.content_type = "application/octet-stream";
    call.body = std::move(bytes);
    if (named) call.named_values = named->dump();
    return call;
  }

  std::shared_ptr<FakeResponder> start(platform::ChannelRequest call) {
    auto responder = std::make_shared<FakeResponder>();
    channel_->call(std::move(call), responder);
    return responder;
  }

  Answer call(const std::string& command, const nlohmann::json& args) {
    return start(json_request(command, args))->wait();
  }
  Answer call_bytes(const std::string& command, platform::Bytes bytes,
                    const std::optional<nlohmann::json>& named = std::nullopt) {
    return start(bytes_request(command, std::move(bytes), named))->wait();
  }

 private:
  // After the app: its workers finish before what they use goes.
  std::unique_ptr<platform::Channel> channel_;
};

}  // namespace service_fakes

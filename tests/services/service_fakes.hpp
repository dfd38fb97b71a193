#pragma once
// Driving a service as the shell does: a host that keeps the registered commands, and a
// responder whose one answer a test waits for (never longer than a time-out).
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/builder.hpp"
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

class FakeHost final : public platform::ServiceHost {
 public:
  fakes::FakeApp app_;
  std::map<std::string, platform::InvokeHandler> commands;

  platform::App& app() override { return app_; }
  void on_window_created(std::function<void(platform::Window&)>) override {}
  void on_window_event(std::function<void(platform::Window&, const platform::WindowEvent&)>) override {}
  void on_run_event(std::function<void(const platform::RunEvent&)>) override {}
  void register_command(std::string name, platform::InvokeHandler handler) override {
    commands[std::move(name)] = std::move(handler);
  }

  // Starts one call from the window "main" and hands back its responder.
  std::shared_ptr<FakeResponder> start(platform::InvokeRequest call) {
    auto responder = std::make_shared<FakeResponder>();
    if (call.window_label.empty()) call.window_label = "main";
    auto it = commands.find(call.command);
    if (it == commands.end() || !it->second(app_, call, responder)) {
      responder->reject("Command " + call.command + " not found");
    }
    return responder;
  }

  Answer call(const std::string& command, nlohmann::json args,
              const manifest::ServiceCommandGrants& grants = {}) {
    platform::InvokeRequest request;
    request.command = command;
    request.payload = std::move(args);
    request.grants = grants;
    return start(std::move(request))->wait();
  }
};

}  // namespace service_fakes

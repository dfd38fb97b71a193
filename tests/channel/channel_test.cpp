// The one entry of every call from the page: access, name, body, arguments and the
// handler, in that order; a call that fails a step reaches no handler, and nothing a
// handler throws leaves the entry.
#include "platform/channel/channel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "tests/services/service_fakes.hpp"

namespace {

using nlohmann::json;
using platform::Arguments;
using platform::ChannelRequest;
using platform::Command;
using platform::Presence;
using platform::Thread;
using platform::ValueType;
using service_fakes::FakeHost;
using Kind = service_fakes::Answer::Kind;

// A service whose commands note that they ran, and on which thread.
class Probe final : public platform::Service {
 public:
  std::string_view name() const override { return "probe"; }
  std::vector<Command> commands() override {
    // Wraps each handler so that it notes its name and thread before the real work starts; a
    // handler that throws is therefore recorded too. The wrapper keeps a pointer to this probe, so
    // the probe must live as long as its commands can be called.
    const auto noting = [this](std::function<platform::Result<json>(const platform::Call&)> work) {
      return platform::answer_with([this, work = std::move(work)](const platform::Call& call) {
        ran.push_back(call.command);
        thread = std::this_thread::get_id();
        return work(call);
      });
    };
    // The misreads command describes rid as u32 and then asks for a string, so its arguments pass
    // the check and the failure arises inside the handler. The two throwing commands differ in
    // what they throw: a standard exception with a text, and a plain int that has none.
    return {
        {"plugin:probe|echo", Arguments::json({{"rid", ValueType::u32()}, {"note", ValueType::any(), Presence::Optional}}),
         Thread::main(), noting([](const platform::Call& call) -> platform::Result<json> {
           // The window comes from the call itself and not from the arguments, so the answer shows
           // which caller the handler was given.
           return json{{"rid", call.args.get<std::uint32_t>("rid")}, {"window", call.window_label}};
         })},
        {"plugin:probe|none", Arguments::none(), Thread::main(), noting([](const platform::Call&) { return nullptr; })},
        {"plugin:probe|bytes", Arguments::bytes({{"rid", ValueType::u32()}}), Thread::main(),
         noting([](const platform::Call& call) -> platform::Result<json> { return call.args.bytes()->size(); })},
        {"plugin:probe|throws", Arguments::none(), Thread::main(),
         noting([](const platform::Call&) -> platform::Result<json> { throw std::runtime_error("a fault"); })},
        {"plugin:probe|misreads", Arguments::json({{"rid", ValueType::u32()}}), Thread::main(),
         noting([](const platform::Call& call) -> platform::Result<json> { return call.args.get<std::string>("rid"); })},
        {"plugin:probe|on_worker", Arguments::none(), Thread::named("probe"),
         noting([](const platform::Call&) { return nullptr; })},
        {"plugin:probe|throws_on_worker", Arguments::none(), Thread::named("probe"),
         noting([](const platform::Call&) -> platform::Result<json> { throw 42; })},
    };
  }

  // Filled on whichever thread runs the handler. The tests that compare this list send only
  // commands of the main thread.
  std::vector<std::string> ran;
  // Atomic because a worker command writes it on its own thread while the test reads it on
  // another.
  std::atomic<std::thread::id> thread;
};

// Sets up a host with the window "main", the probe as its service and one command of the program's
// own. Tests send requests through the host and then read what the probe noted.
class ChannelTest : public ::testing::Test {
 protected:
  ChannelTest() {
    host_.app_.add_window("main");
    auto& allowed = host_.app_.manifest_.capability.commands;
    for (const auto& command : probe_.commands()) {
      allowed[command.name].push_back({{"main"}, "app://localhost", std::nullopt});
    }
    // Allowed, but nobody offers it.
    allowed["plugin:probe|absent"].push_back({{"main"}, "app://localhost", std::nullopt});
    std::vector<Command> own;
    // No capability entry is added here for this name; the tests still expect it to run from the
    // app's origin and to be refused from another.
    own.push_back({"own_command", Arguments::none(), Thread::main(),
                   platform::answer_with([this](const platform::Call&) -> platform::Result<json> {
                     probe_.ran.push_back("own_command");
                     return nullptr;
                   })});
    host_.serve({&probe_}, std::move(own));
  }

  // Waits for the answer, so what a handler noted is there once this returns.
  service_fakes::Answer send(ChannelRequest request) { return host_.start(std::move(request))->wait(); }
  // Sets the body byte for byte and the content type as given, so that broken JSON can be sent as
  // well.
  static ChannelRequest raw(const std::string& command, std::string content_type, std::string body) {
    auto request = FakeHost::request(command);
    request.content_type = std::move(content_type);
    request.body.assign(body.begin(), body.end());
    return request;
  }

  FakeHost host_;
  Probe probe_;
};

TEST_F(ChannelTest, MalformedCallsAreRefusedBeforeAnyHandlerRuns) {
  // The brackets balance, so this is well-formed JSON and only its depth can be the reason for the
  // refusal.
  const std::string deep = std::string(3000, '[') + std::string(3000, ']');
  struct Row {
    std::string command, content_type, body, failure;
  };
  // The content type decides how the body is read, and an unknown or empty one is refused even
  // with good JSON in the body. The second deep row puts the nesting under note, which takes any
  // value, so no type check could refuse it. Argument failures name the command without its
  // "plugin:probe|" part.
  const std::vector<Row> rows = {
      {"plugin:probe|echo", "application/json", "", "the call's arguments are not JSON"},
      {"plugin:probe|echo", "application/json", "{\"rid\":", "the call's arguments are not JSON"},
      {"plugin:probe|echo", "application/json", "{\"rid\": 1} trailing", "the call's arguments are not JSON"},
      {"plugin:probe|echo", "application/json", "{\"rid\": \"\xff\"}", "the call's arguments are not JSON"},
      {"plugin:probe|echo", "application/json", deep, "the call's arguments are nested more than 64 deep"},
      {"plugin:probe|echo", "application/json", "{\"rid\": 1, \"note\": " + deep + "}",
       "the call's arguments are nested more than 64 deep"},
      {"plugin:probe|echo", "application/json", "[1]",
       "invalid args for command `echo`: invalid type: sequence, expected a map"},
      {"plugin:probe|echo", "application/json", "\"rid\"",
       "invalid args for command `echo`: invalid type: string \"rid\", expected a map"},
      {"plugin:probe|echo", "application/json", "12",
       "invalid args for command `echo`: invalid type: integer `12`, expected a map"},
      {"plugin:probe|echo", "application/json", "null",
       "invalid args for command `echo`: invalid type: null, expected a map"},
      {"plugin:probe|echo", "application/json", "{\"rid\": \"1\"}",
       "invalid args `rid` for command `echo`: invalid type: string \"1\", expected u32"},
      {"plugin:probe|echo", "text/plain;charset=UTF-8", "{\"rid\": 1}",
       "the call's body is neither application/json nor application/octet-stream"},
      {"plugin:probe|echo", "", "{\"rid\": 1}",
       "the call's body is neither application/json nor application/octet-stream"},
      {"plugin:probe|echo", "application/octet-stream", "\x01\x02",
       "invalid args `rid` for command `echo`: command echo expected a value for key rid but the IPC call used a "
       "bytes payload"},
      {"plugin:probe|none", "application/octet-stream", "",
       "invalid args for command `none`: command none expected a JSON object but the IPC call used a bytes payload"},
      {"plugin:probe|none", "application/json", "[]",
       "invalid args for command `none`: invalid type: sequence, expected a map"},
      {"plugin:probe|bytes", "application/json", "{\"rid\": 1}",
       "invalid args for command `bytes`: command bytes expected a bytes payload but the IPC call used a JSON payload"},
      {"own_command", "application/octet-stream", "\x00",
       "invalid args for command `own_command`: command own_command expected a JSON object but the IPC call used a "
       "bytes payload"},
  };
  for (const auto& row : rows) {
    const auto answer = send(raw(row.command, row.content_type, row.body));
    EXPECT_EQ(answer.kind, Kind::Failure) << row.body.substr(0, 40);
    EXPECT_EQ(answer.failure, row.failure) << row.body.substr(0, 40);
  }
  // One comparison after the loop covers the whole table: a single handler run would leave a name
  // here.
  EXPECT_EQ(probe_.ran, std::vector<std::string>{});
}

TEST_F(ChannelTest, WellFormedCallsReachTheirHandlerWithTheCallerAsTheShellSawIt) {
  // The name arrives percent-encoded: %3A is ":" and %7C is "|", so it has to be decoded before
  // the lookup. The window key in the arguments isn't described and must not change the answer.
  auto request = FakeHost::json_request("plugin%3Aprobe%7Cecho", {{"rid", 7}, {"window", "other"}});
  request.content_type = "Application/JSON; charset=utf-8";
  const auto answer = send(std::move(request));
  EXPECT_EQ(answer.value, (json{{"rid", 7}, {"window", "main"}})) << answer.failure;
  // The outer object is one level and the arrays add 63, which makes 64, the deepest still
  // accepted.
  EXPECT_EQ(send(raw("plugin:probe|echo", "application/json", "{\"rid\": 1, \"note\": " + std::string(63, '[') +
                                                                   std::string(63, ']') + "}"))
                .kind,
            Kind::Value)
      << "64 levels deep is still taken";
  // The handler answers with the byte count, so 3 shows that the body arrived whole beside rid.
  EXPECT_EQ(host_.call_bytes("plugin:probe|bytes", {1, 2, 3}, json{{"rid", 1}}).value, 3);
  EXPECT_EQ(host_.call("own_command", json::object()).kind, Kind::Value);
  EXPECT_EQ(probe_.ran, (std::vector<std::string>{"plugin:probe|echo", "plugin:probe|echo", "plugin:probe|bytes",
                                                  "own_command"}));
}

TEST_F(ChannelTest, TheAccessCheckComesFirstAndNamesTheCommand) {
  // The arguments are ones echo accepts, so for echo only window and origin can cause the refusal.
  const auto from = [](std::string command, std::string window, std::string origin) {
    auto request = FakeHost::json_request(command, {{"rid", 1}});
    request.window_label = std::move(window);
    request.origin = std::move(origin);
    return request;
  };
  // Two refusals are told apart. A service command without an entry, or a call from the wrong
  // window or origin, stops at the access check; absent has an entry and gets as far as the
  // lookup, where nothing is found. Own names from the app's origin also reach the lookup, which
  // is case-sensitive. Names with a broken escape or an encoded zero byte are repeated as they
  // were sent.
  const std::vector<std::pair<ChannelRequest, std::string>> cases = {
      {from("plugin:probe|echo", "main", "https://elsewhere.example"),
       "Command plugin:probe|echo not allowed by ACL"},
      {from("plugin:probe|echo", "other", "app://localhost"), "Command plugin:probe|echo not allowed by ACL"},
      {from("plugin:probe|unlisted", "main", "app://localhost"), "Command plugin:probe|unlisted not allowed by ACL"},
      {from("plugin:dialog|open", "main", "app://localhost"), "Command plugin:dialog|open not allowed by ACL"},
      {from("own_command", "main", "https://elsewhere.example"), "Command own_command not allowed by ACL"},
      {from("plugin:probe|absent", "main", "app://localhost"), "Command plugin:probe|absent not found"},
      {from("Own_command", "main", "app://localhost"), "Command Own_command not found"},
      // A broken escape is no name of any command.
      {from("own%zz", "main", "app://localhost"), "Command own%zz not found"},
      {from("own_command%00", "main", "app://localhost"), "Command own_command%00 not found"},
  };
  for (const auto& [request, failure] : cases) EXPECT_EQ(send(request).failure, failure);
  // Refused before the body is looked at.
  EXPECT_EQ(send(raw("plugin:probe|unlisted", "text/plain", "\xff")).failure,
            "Command plugin:probe|unlisted not allowed by ACL");
  EXPECT_EQ(probe_.ran, std::vector<std::string>{});
}

TEST_F(ChannelTest, WhatAHandlerThrowsBecomesAFailureTextOnEveryThread) {
  // A standard exception adds its text after the colon; the int thrown on the worker has none, so
  // that message ends with "in the shell". Either way the caller gets an answer and isn't left
  // waiting.
  EXPECT_EQ(host_.call("plugin:probe|throws", json::object()).failure,
            "command plugin:probe|throws failed in the shell: a fault");
  EXPECT_EQ(host_.call("plugin:probe|throws_on_worker", json::object()).failure,
            "command plugin:probe|throws_on_worker failed in the shell");
  const auto misread = host_.call("plugin:probe|misreads", {{"rid", 1}});
  EXPECT_EQ(misread.kind, Kind::Failure);
  // Only the start is compared, so the test doesn't depend on how the exception words the misread.
  EXPECT_TRUE(misread.failure.starts_with("command plugin:probe|misreads failed in the shell: ")) << misread.failure;
}

TEST_F(ChannelTest, AWorkerCommandRunsOffTheCallingThread) {
  EXPECT_EQ(host_.call("plugin:probe|on_worker", json::object()).kind, Kind::Value);
  // Each handler run overwrites the noted thread, so it's checked before the next call is sent.
  EXPECT_NE(probe_.thread.load(), std::this_thread::get_id());
  EXPECT_EQ(host_.call("plugin:probe|none", json::object()).kind, Kind::Value);
  EXPECT_EQ(probe_.thread.load(), std::this_thread::get_id());
}

TEST(CommandTable, OneNameOneCommandAndServicesStayInTheirOwnNamespace) {
  struct Offers final : platform::Service {
    explicit Offers(std::vector<std::string> names) : names_(std::move(names)) {}
    std::string_view name() const override { return "probe"; }
    std::vector<Command> commands() override {
      std::vector<Command> out;
      for (const auto& name : names_) {
        out.push_back({name, Arguments::none(), Thread::main(), [](const platform::Call&, const platform::Responder&) {}});
      }
      return out;
    }
    std::vector<std::string> names_;
  };
  const auto failure = [](std::vector<std::string> names) {
    Offers offers(std::move(names));
    // The table is built from a pointer to `offers`, which is declared first and so is destroyed
    // after it.
    auto table = platform::make_command_table({}, {&offers});
    return table ? std::string() : table.error().message;
  };
  EXPECT_EQ(failure({"plugin:probe|a", "plugin:probe|b"}), "");
  EXPECT_EQ(failure({"plugin:probe|a", "plugin:probe|a"}), "the command plugin:probe|a is registered twice");
  EXPECT_EQ(failure({"plugin:other|a"}), "the service probe offers plugin:other|a, which is not one of its own");
  // The prefix alone isn't enough: something has to follow the "|".
  EXPECT_EQ(failure({"plugin:probe|"}), "the service probe offers plugin:probe|, which is not one of its own");
  // A bare name has the form of the program's own commands, so a service may not claim it.
  EXPECT_EQ(failure({"sync_tray"}), "the service probe offers sync_tray, which is not one of its own");
}

}  // namespace

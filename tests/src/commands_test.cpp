/*
 * Calls the program's own commands through a real channel and checks both the answer and the
 * effect on a fake app, its tray, its windows and the stored files. Each test starts from a fresh
 * fixture with one window and a tray with a known tooltip. The call() helpers reduce an answer to
 * its error text, or to an empty string for a null answer, so most checks are plain string
 * comparisons. Tables of JSON arguments pin down the exact wording of the refusals.
 */
#include "src/commands.hpp"

#include <gtest/gtest.h>

#include "manifest/embedded_icons.hpp"
#include "src/appearance.hpp"
#include "tests/services/service_fakes.hpp"

namespace brindlemoor {
namespace {

using nlohmann::json;
using Kind = service_fakes::Answer::Kind;

// The five commands as the page calls them, through the channel.
class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    fakes::reset_state();
    app.add_window();
    app.tray = std::make_unique<fakes::FakeTray>();
    app.tray->id_ = "main";
    // A known starting value, against which the refused calls are compared.
    app.tray->tooltip = "Brindlemoor";
    host.serve({}, own_commands());
  }

  // The error text, or "" when the command answered null.
  std::string call(const std::string& command, json args) { return text_of(host.call(command, args)); }
  std::string call(platform::ChannelRequest request) { return text_of(host.start(std::move(request))->wait()); }

  // Used for every call, so each success is also checked to be a JSON null: a command that began
  // to return data would fail here.
  static std::string text_of(const service_fakes::Answer& answer) {
    if (answer.kind == Kind::Failure) return answer.failure;
    EXPECT_EQ(answer.kind, Kind::Value);
    EXPECT_TRUE(answer.value.is_null());
    return "";
  }

  // Must stay above `app`, which is bound to a member of it; members are initialised in the order
  // they are declared.
  service_fakes::FakeHost host;
  fakes::FakeApp& app = host.app_;
};

TEST_F(Commands, SyncTrayArgumentTable) {
  const std::string prefix = "invalid args `count` for command `sync_tray`: ";
  // Whole numbers outside the range are an "invalid value", anything else an "invalid type".
  // 4294967296 is 2^32, one more than a u32 can hold.
  const std::vector<std::pair<json, std::string>> cases = {
      {json{{"count", -1}, {"groups", json::array()}}, prefix + "invalid value: integer `-1`, expected u32"},
      {json{{"count", 1.5}, {"groups", json::array()}}, prefix + "invalid type: floating point `1.5`, expected u32"},
      {json{{"count", "3"}, {"groups", json::array()}}, prefix + "invalid type: string \"3\", expected u32"},
      {json{{"count", 4294967296LL}, {"groups", json::array()}},
       prefix + "invalid value: integer `4294967296`, expected u32"},
      {json{{"count", nullptr}, {"groups", json::array()}}, prefix + "invalid type: null, expected u32"},
      {json{{"groups", json::array()}}, prefix + "command sync_tray missing required key count"},
      {json{{"count", 1}},
       "invalid args `groups` for command `sync_tray`: command sync_tray missing required key groups"},
      {json{{"count", 1}, {"groups", json::object()}},
       "invalid args `groups` for command `sync_tray`: invalid type: map, expected a sequence"},
      {json{{"count", 1}, {"groups", json::array()}, {"paused", "yes"}},
       "invalid args `paused` for command `sync_tray`: invalid type: string \"yes\", expected a boolean"},
  };
  for (const auto& [args, expected] : cases) {
    EXPECT_EQ(call("sync_tray", args), expected) << args.dump();
    // Several rows have a valid count and a bad `groups` or `paused`, so this also shows that all
    // arguments are read before the tray is touched.
    EXPECT_EQ(app.tray->tooltip, "Brindlemoor") << "a refused call changes nothing";
  }
}

TEST_F(Commands, UnreadGroupShapes) {
  const std::string prefix = "invalid args `groups` for command `sync_tray`: ";
  // A group may be an object, whose unknown keys are ignored, or an array of id, name and unread
  // in that order. Elements are checked one by one before the length: [1, 2] is refused for its
  // second element, not for being short. 9223372036854775808 is 2^63, one past the largest i64.
  // One bad group refuses the whole list, even after a good one.
  const std::vector<std::pair<json, std::string>> cases = {
      {json::array({json{{"id", 1}, {"name", "A"}, {"unread", 2}, {"extra", true}}}), ""},
      {json::array({json::array({1, "A", 2})}), ""},
      {json::array({json::array({1, "A"})}),
       prefix + "invalid length 2, expected struct UnreadGroup with 3 elements"},
      {json::array({json::array({1, "A", 2, 3})}), prefix + "invalid length 4, expected fewer elements in array"},
      {json::array({json::array({1, 2})}), prefix + "invalid type: integer `2`, expected a string"},
      {json::array({json{{"id", 1}, {"name", "A"}}}), prefix + "missing field `unread`"},
      {json::array({json{{"id", 9223372036854775808ULL}, {"name", "A"}, {"unread", 1}}}),
       prefix + "invalid value: integer `9223372036854775808`, expected i64"},
      {json::array({"group"}), prefix + "invalid type: string \"group\", expected struct UnreadGroup"},
      {json::array({json::array({1, "A", 2}), 7}), prefix + "invalid type: integer `7`, expected struct UnreadGroup"},
  };
  for (const auto& [groups, expected] : cases) {
    EXPECT_EQ(call("sync_tray", json{{"count", 1}, {"groups", groups}}), expected) << groups.dump();
  }
}

TEST_F(Commands, SyncTrayUpdatesTooltipAndMenu) {
  EXPECT_EQ(call("sync_tray", json{{"count", 3}, {"groups", json::array()}, {"paused", false}}), "");
  EXPECT_EQ(app.tray->tooltip, "Brindlemoor \u2014 3 unread");
  // The whole menu is compared with what the builder gives for no groups and not paused.
  EXPECT_EQ(app.tray->menu, *build_tray_menu({}, false));
  // This call uses the array form of a group, a negative id, and a null `paused`, which is
  // accepted just like leaving it out.
  EXPECT_EQ(call("sync_tray", json{{"count", 0}, {"groups", json::array({json::array({-42, "Tea", 5})})},
                                   {"paused", nullptr}}),
            "");
  // The first group sits at index 2, after two other entries, and the minus sign of its id is
  // kept.
  EXPECT_EQ(app.tray->menu.items[2].id, "chat:-42");
  EXPECT_EQ(app.tray->menu.items[2].text, "Tea (5)");
  app.tray.reset();
  EXPECT_EQ(call("sync_tray", json{{"count", 3}, {"groups", json::array()}}), "") << "no tray: nothing happens";
}

TEST_F(Commands, BytesPayloadAndUnknownNames) {
  // A bytes payload has no named values, so the error tells the caller about the payload and not
  // about a missing key.
  EXPECT_EQ(call(host.bytes_request("set_sends_pending", {1, 2})),
            "invalid args `pending` for command `set_sends_pending`: command set_sends_pending expected a value for "
            "key pending but the IPC call used a bytes payload");
  // The name as the address carries it, and as the refusal names it.
  for (const auto& [path, name] : std::vector<std::pair<std::string, std::string>>{
           {"Sync_tray", "Sync_tray"}, {"sync_tray%20", "sync_tray "}, {"quit", "quit"}, {"", ""}}) {
    EXPECT_EQ(call(path, json::object()), "Command " + name + " not found");
  }
}

TEST_F(Commands, SendsPendingAndQuit) {
  EXPECT_EQ(call("set_sends_pending", json{{"pending", true}}), "");
  EXPECT_TRUE(SENDS_PENDING.load());
  // The number 1 is not taken for true, and the refused call leaves the flag as it was.
  EXPECT_NE(call("set_sends_pending", json{{"pending", 1}}), "");
  EXPECT_TRUE(SENDS_PENDING.load());
  EXPECT_EQ(call("quit_app", json::object()), "");
  EXPECT_TRUE(QUIT_ALLOWED.load());
  // Sends are still marked as pending at this point, yet the app exits exactly once, with code 0.
  EXPECT_EQ(app.exits, std::vector<int>{0}) << "an exit with a code is never held back";
}

TEST_F(Commands, SetAppearanceNormalisesAppliesAndStores) {
  // Only the exact words count: a capital letter or a leading space gives "system" without an
  // error.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"dark", "dark"}, {"light", "light"}, {"Dark", "system"}, {" dark", "system"}, {"", "system"}};
  for (const auto& [mode, stored] : cases) {
    EXPECT_EQ(call("set_appearance", json{{"mode", mode}}), "");
    EXPECT_EQ(read_appearance_file(app.user_app_dir()), stored) << mode;
  }
  // The file holds "system" from the last row, so reading "dark" below proves that this call wrote
  // it.
  app.windows.clear();
  EXPECT_EQ(call("set_appearance", json{{"mode", "dark"}}), "");
  EXPECT_EQ(read_appearance_file(app.user_app_dir()), "dark") << "stored without a window";
}

TEST_F(Commands, TaskbarBadge) {
  // The image travels as a JSON array of numbers, one for each byte.
  json tiny = json::array();
  for (auto byte : manifest::tray_icon_png()) tiny.push_back(byte);
  EXPECT_EQ(call("set_taskbar_badge", json{{"png", tiny}}), "");
  ASSERT_TRUE(app.main().overlay);
  EXPECT_EQ(app.main().overlay->width, 44u);
  EXPECT_EQ(call("set_taskbar_badge", json{{"png", json::array({1, 2, 3})}}), "");
  EXPECT_FALSE(app.main().overlay) << "bytes that are no image remove it";
  // Sets the overlay again, so that its removal by the null in the next call can be seen.
  EXPECT_EQ(call("set_taskbar_badge", json{{"png", tiny}}), "");
  EXPECT_EQ(call("set_taskbar_badge", json{{"png", nullptr}}), "");
  EXPECT_FALSE(app.main().overlay);
  EXPECT_EQ(call("set_taskbar_badge", json::object()), "");
  // 256 is one more than a byte can hold, so reading the arguments fails. That differs from [1, 2,
  // 3] above, which are valid bytes but no image and simply clear the badge.
  EXPECT_EQ(call("set_taskbar_badge", json{{"png", json::array({1, 256})}}),
            "invalid args `png` for command `set_taskbar_badge`: invalid value: integer `256`, expected u8");
}

}  // namespace
}  // namespace brindlemoor

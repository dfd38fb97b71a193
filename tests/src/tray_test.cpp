/*
 * Checks the tray from menu text to window and exit: how menu and tooltip follow from unread
 * groups and the paused state, how item ids are parsed, and what a chosen item or a click on the
 * icon does. The ids join the two halves: the builder writes "chat:-42", and the event handler
 * reads the number back and emits it with "open-chat". Handler tests compare what a FakeApp
 * recorded. Flags and clock are process-wide, so the fixture resets the flags before each test and
 * drops the test clock after it.
 */
#include "src/tray.hpp"

#include <gtest/gtest.h>

#include "fakes.hpp"
#include "src/quit_guard.hpp"

namespace brindlemoor {
namespace {

using platform::MenuItem;

// Flattens a menu to one string per item, so a whole layout, separators included, compares in a
// single check.
std::vector<std::string> labels(const platform::Menu& menu) {
  std::vector<std::string> out;
  for (const auto& item : menu.items) out.push_back(item.separator ? "---" : item.id + "|" + item.text);
  return out;
}

// Without groups the chat block and its separator are both left out. Pausing swaps the two pause
// items for a single "pause:0".
TEST(TrayMenu, LayoutForNoGroupsPausedAndNineGroups) {
  EXPECT_EQ(labels(*build_tray_menu({}, false)),
            (std::vector<std::string>{"open|Open Brindlemoor", "---", "pause:1|Pause alerts for 1 hour",
                                      "pause:8|Pause alerts for 8 hours", "---", "quit|Quit Brindlemoor"}));
  EXPECT_EQ(labels(*build_tray_menu({}, true)),
            (std::vector<std::string>{"open|Open Brindlemoor", "---", "pause:0|Resume alerts", "---",
                                      "quit|Quit Brindlemoor"}));

  std::vector<UnreadGroup> groups;
  // The first id is negative to show that the sign survives into the item id. Counts rise by
  // three, so group 8 shows 24.
  for (int i = 1; i <= 9; ++i) groups.push_back({i == 1 ? -42 : i, "Group [" + std::to_string(i) + "]", 3u * i});
  auto menu = labels(*build_tray_menu(groups, false));
  // Open, separator, eight groups, separator, two pause items, separator and quit make 15. The
  // ninth group is dropped.
  ASSERT_EQ(menu.size(), 1u + 1 + 8 + 1 + 2 + 1 + 1);
  EXPECT_EQ(menu[1], "---");
  EXPECT_EQ(menu[2], "chat:-42|Group [1] (3)");
  EXPECT_EQ(menu[9], "chat:8|Group [8] (24)");
  EXPECT_EQ(menu[10], "---");
}

// Underscore and ampersand can mark shortcut letters in menu toolkits, yet the builder must not
// escape them. The count is the largest unsigned 32-bit value, which a signed conversion would
// turn negative.
TEST(TrayMenu, NamesPassUnchanged) {
  const std::string name = "  _Tea & \"biscuits\" " + std::string(300, 'x');
  auto menu = *build_tray_menu({{7, name, 4294967295u}}, false);
  EXPECT_EQ(menu.items[2].text, name + " (4294967295)");
}

TEST(TrayMenu, ALongNameIsShortenedBeforeItsCount) {
  const std::string euro = "\u20ac";
  // The limit counts characters, not bytes: 500 euro signs of three bytes each, 1500 bytes in all,
  // stay whole. A longer name keeps 499 and gains an ellipsis, and the count follows after the cut
  // so that it is never lost.
  std::string at_limit;
  for (int i = 0; i < 500; ++i) at_limit += euro;
  std::string huge;
  for (int i = 0; i < (8 << 20) / 3; ++i) huge += euro;
  auto menu = *build_tray_menu({{1, at_limit, 2}, {2, huge, 3}}, false);
  EXPECT_EQ(menu.items[2].text, at_limit + " (2)");
  // substr counts bytes, so 499 * 3 = 1497 ends exactly between two characters.
  EXPECT_EQ(menu.items[3].text, at_limit.substr(0, 499 * euro.size()) + "\u2026 (3)");
}

// The dash appears once there is something to report, the comma only when unread chats and a pause
// come together.
TEST(TrayTooltip, Table) {
  EXPECT_EQ(tray_tooltip(0, false), "Brindlemoor");
  EXPECT_EQ(tray_tooltip(0, true), "Brindlemoor \u2014 alerts paused");
  EXPECT_EQ(tray_tooltip(3, false), "Brindlemoor \u2014 3 unread");
  EXPECT_EQ(tray_tooltip(1234567, true), "Brindlemoor \u2014 1234567 unread, alerts paused");
}

// One optional sign, then digits up to the end. 9223372036854775808 fits only with a minus sign,
// so reading the digits as a positive number and negating it afterwards would lose INT64_MIN.
TEST(TrayItemIds, ChatIds) {
  const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
      {"chat:7", 7},
      {"chat:+7", 7},
      {"chat:007", 7},
      {"chat:-42", -42},
      {"chat:9223372036854775807", INT64_MAX},
      {"chat:-9223372036854775808", INT64_MIN},
      {"chat:9223372036854775808", std::nullopt},
      {"chat:-9223372036854775809", std::nullopt},
      {"chat:", std::nullopt},
      {"chat:-", std::nullopt},
      {"chat:+", std::nullopt},
      {"chat:7a", std::nullopt},
      {"chat: 7", std::nullopt},
      {"chat:7 ", std::nullopt},
      {"chat:+-7", std::nullopt},
      {"Chat:7", std::nullopt},
  };
  for (const auto& [id, expected] : cases) EXPECT_EQ(parse_chat_item(id), expected) << id;
}

// A minus sign is refused even before zero. 4294967296 must give nothing: wrapped to 32 bits it
// would become 0, the id that resumes alerts.
TEST(TrayItemIds, PauseIds) {
  const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> cases = {
      {"pause:0", 0u},          {"pause:8", 8u},          {"pause:+8", 8u},
      {"pause:24", 24u},        {"pause:4294967295", 4294967295u},
      {"pause:4294967296", std::nullopt}, {"pause:-0", std::nullopt}, {"pause:", std::nullopt},
      {"pause:+", std::nullopt}, {"pause:1h", std::nullopt},
  };
  for (const auto& [id, expected] : cases) EXPECT_EQ(parse_pause_item(id), expected) << id;
}

class TrayHandlers : public ::testing::Test {
 protected:
  void SetUp() override {
    fakes::reset_state();
    app.add_window();
  }
  // The quit test's clock refers to a local variable, so it must not outlive the test.
  void TearDown() override { set_clock_for_testing(nullptr); }
  fakes::FakeApp app;
};

TEST_F(TrayHandlers, MenuEventsTable) {
  handle_tray_menu_event(app, "chat:-42");
  ASSERT_EQ(app.emitted.size(), 1u);
  EXPECT_EQ(app.emitted[0].event, "open-chat");
  EXPECT_EQ(app.emitted[0].payload, -42);
  EXPECT_TRUE(app.main().visible);

  app.main().visible = false;
  handle_tray_menu_event(app, "pause:24");
  EXPECT_EQ(app.emitted.back().event, "pause-alerts");
  EXPECT_EQ(app.emitted.back().payload, 24);
  EXPECT_FALSE(app.main().visible) << "a pause does not show the window";

  // Near misses in case or spacing, bad numbers and an empty id are dropped without an event, a
  // shown window or an exit.
  for (const char* ignored : {"Open", "open ", "Quit", "quit ", "chat:x", "pause:-1", ""}) {
    handle_tray_menu_event(app, ignored);
  }
  EXPECT_EQ(app.emitted.size(), 2u);
  EXPECT_FALSE(app.main().visible);
  EXPECT_TRUE(app.exits.empty());

  handle_tray_menu_event(app, "open");
  // Two rounds of calls: one from the chat item at the top, one from "open". The pause in between
  // added none.
  EXPECT_EQ(app.main().calls, (std::vector<std::string>{"show", "unminimize", "focus", "show", "unminimize", "focus"}));
}

TEST_F(TrayHandlers, QuitGoesThroughTheGuard) {
  handle_tray_menu_event(app, "quit");
  EXPECT_EQ(app.exits, std::vector<int>{0});
  EXPECT_TRUE(QUIT_ALLOWED.load());

  // The first half left QUIT_ALLOWED set and an exit recorded; either would blur what the second
  // half shows.
  fakes::reset_state();
  app.exits.clear();
  SENDS_PENDING.store(true);
  std::uint64_t now = 1'000'000;
  set_clock_for_testing([&] { return now; });
  handle_tray_menu_event(app, "quit");
  EXPECT_TRUE(app.exits.empty());
  EXPECT_EQ(app.emitted.back().event, "quit-requested");
  EXPECT_TRUE(app.emitted.back().payload.is_null());
  EXPECT_TRUE(app.main().visible);
  // The last millisecond inside the 30,000 ms window, so this second request counts as a repeat
  // and goes through.
  now += 29'999;
  handle_tray_menu_event(app, "quit");
  EXPECT_EQ(app.exits, std::vector<int>{0});
}

TEST_F(TrayHandlers, OnlyALeftButtonReleaseShowsTheWindow) {
  using K = platform::TrayIconEvent::Kind;
  using B = platform::MouseButton;
  using S = platform::ButtonState;
  // Each event differs from a left button release in one field only: state, button or kind.
  for (auto e : {platform::TrayIconEvent{K::Click, B::Left, S::Down}, platform::TrayIconEvent{K::Click, B::Right, S::Up},
                 platform::TrayIconEvent{K::Click, B::Middle, S::Up}, platform::TrayIconEvent{K::DoubleClick, B::Left, S::Up},
                 platform::TrayIconEvent{K::Enter, B::Left, S::Up}}) {
    handle_tray_icon_event(app, e);
  }
  EXPECT_FALSE(app.main().visible);
  handle_tray_icon_event(app, {K::Click, B::Left, S::Up});
  EXPECT_TRUE(app.main().visible);
}

// A tray that comes up turns closing into hiding. One that fails is no error for the caller, but
// leaves the flag off, so the window is not hidden with no icon to bring it back.
TEST_F(TrayHandlers, CreationDecidesCloseToTray) {
  ASSERT_TRUE(create_tray_icon(app));
  ASSERT_TRUE(app.tray);
  EXPECT_EQ(app.tray->id_, "main");
  EXPECT_EQ(app.tray->tooltip, "Brindlemoor");
  EXPECT_EQ(app.tray->menu, *build_tray_menu({}, false));
  EXPECT_FALSE(app.tray->settings.menu_on_left_click);
  ASSERT_TRUE(app.tray->settings.icon);
  EXPECT_EQ(app.tray->settings.icon->width, 44u);
  EXPECT_TRUE(CLOSE_TO_TRAY.load());

  fakes::reset_state();
  fakes::FakeApp failing;
  failing.tray_fails = true;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(create_tray_icon(failing));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "tray icon unavailable, close will quit instead: no notification area\n");
  EXPECT_FALSE(CLOSE_TO_TRAY.load());
}

}  // namespace
}  // namespace brindlemoor

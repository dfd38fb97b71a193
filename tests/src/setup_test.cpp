/*
 * Covers the shell from process start to the close button: the hidden switch, a link passed as an
 * argument, the stored appearance, tray and window at setup, a later start handed over to the
 * running one, and closing into the tray. The first tables call single functions with plain
 * values; the later tests run the shell against a FakeApp and read its recorded window calls,
 * colours and notices. Tests that run setup or close a window reset the process-wide flags first,
 * since setup and close meet in them. Appearance and marker files are really written, in the
 * fake's private folder.
 */
#include "src/setup.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "fakes.hpp"
#include "platform/services/deep_link.hpp"
#include "src/appearance.hpp"
#include "src/close_to_tray.hpp"

namespace brindlemoor {
namespace {

// The whole argument has to match byte for byte: another case, a value after an equals sign, a
// trailing space or a stray 0xff byte each make it a different argument.
TEST(HiddenSwitch, SpellingsAndPositions) {
  const std::vector<std::pair<std::vector<std::string>, bool>> cases = {
      {{"/p", "--hidden"}, true},
      {{"/p", "brindlemoor://x", "--hidden"}, true},
      {{"--hidden"}, true},  // the program path counts too
      {{"/p", "--Hidden"}, false},
      {{"/p", "--hidden=1"}, false},
      {{"/p", "-hidden"}, false},
      {{"/p", "--hidden "}, false},
      {{"/p", "--hiddenx"}, false},
      {{"/p", std::string("--hidden\xff")}, false},
      {{"/p"}, false},
  };
  for (const auto& [args, expected] : cases) EXPECT_EQ(has_hidden_switch(args), expected) << args.back();
}

TEST(LinkHandOver, Table) {
  const std::vector<std::string> schemes = {"brindlemoor"};
  using Args = std::vector<std::string>;
  EXPECT_EQ(platform::link_from_arguments(Args{"/p", "brindlemoor://chat/42?message=7"}, schemes),
            "brindlemoor://chat/42?message=7");
  EXPECT_EQ(platform::link_from_arguments(Args{"/p", "BrindleMoor://chat/1"}, schemes), "brindlemoor://chat/1");
  EXPECT_EQ(platform::link_from_arguments(Args{"/p", "brindlemoor://chat/42", "--hidden"}, schemes), std::nullopt);
  EXPECT_EQ(platform::link_from_arguments(Args{"/p", "https://example.com/"}, schemes), std::nullopt);
  EXPECT_EQ(platform::link_from_arguments(Args{"/p", "brindlemoorx://a"}, schemes), std::nullopt);
  EXPECT_EQ(platform::link_from_arguments(Args{"/p", "brindlemoor://a b"}, schemes), std::nullopt);
  EXPECT_EQ(platform::link_from_arguments(Args{"/p"}, schemes), std::nullopt);
}

class AppearanceFile : public ::testing::Test {
 protected:
  // The folder comes first because FakeApp leaves it missing. Binary mode keeps the bytes as
  // given, and the temporary stream closes at the end of the statement, before anything reads the
  // file.
  void write(const std::string& content) {
    std::filesystem::create_directories(app.dir_);
    std::ofstream(app.dir_ / "appearance", std::ios::binary) << content;
  }
  fakes::FakeApp app;
};

// Reading does not judge the word: "Dark" and "dark\n" come back as they are. Bytes that are not
// valid UTF-8, such as the overlong form 0xc0 0xaf, read as "system", and so do a missing file and
// an unknown folder.
TEST_F(AppearanceFile, ContentsTable) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"dark", "dark"}, {"light", "light"},   {"dark\n", "dark\n"}, {"", ""},
      {"Dark", "Dark"}, {"\xff\xfe", "system"}, {"\xc0\xaf", "system"},
  };
  for (const auto& [content, read] : cases) {
    write(content);
    EXPECT_EQ(read_appearance_file(app.user_app_dir()), read) << content;
  }
  std::filesystem::remove(app.dir_ / "appearance");
  EXPECT_EQ(read_appearance_file(app.user_app_dir()), "system");
  app.no_app_dir = true;
  EXPECT_EQ(read_appearance_file(app.user_app_dir()), "system");
}

// Nothing is trimmed or lowered before the comparison, so "dark\n" ends light. The fake has no
// system theme here, so a mode that follows the desktop would end light as well; only the exact
// word gives the dark colour.
TEST_F(AppearanceFile, SetupAppliesTheStoredModeExactly) {
  const std::vector<std::pair<std::string, platform::Rgba>> cases = {
      {"dark", DARK_BACKGROUND}, {"dark\n", LIGHT_BACKGROUND}, {"Dark", LIGHT_BACKGROUND}, {"", LIGHT_BACKGROUND}};
  for (const auto& [content, colour] : cases) {
    fakes::reset_state();
    // A new app for each case, so a colour left by the case before cannot satisfy the check.
    fakes::FakeApp fresh;
    fresh.add_window();
    std::filesystem::create_directories(fresh.dir_);
    std::ofstream(fresh.dir_ / "appearance", std::ios::binary) << content;
    ASSERT_TRUE(setup_app(fresh));
    EXPECT_EQ(fresh.main().background, colour) << content;
    EXPECT_EQ(fresh.main().webview_background, colour) << content;
  }
}

TEST(ApplyAppearance, SystemModeFollowsTheEffectiveTheme) {
  fakes::FakeWindow w;
  w.system_theme = platform::Theme::Dark;
  apply_appearance(w, "system");
  EXPECT_EQ(w.own_theme, std::nullopt);
  EXPECT_EQ(w.background, DARK_BACKGROUND);
  // Same mode, other result: the colour has to come from the theme read at each call, not from the
  // call before.
  w.system_theme.reset();
  apply_appearance(w, "system");
  EXPECT_EQ(w.background, LIGHT_BACKGROUND) << "an unreadable theme takes the light colour";
  apply_appearance(w, "dark");
  EXPECT_EQ(w.own_theme, platform::Theme::Dark);
  EXPECT_EQ(w.webview_background, DARK_BACKGROUND);
  // The web view is dark from the call above, so a light one afterwards would show that it was set
  // in spite of the failure.
  w.fail_background = true;
  apply_appearance(w, "light");
  EXPECT_EQ(w.webview_background, DARK_BACKGROUND) << "the web view keeps its colour when the window's fails";
}

class SetupStep : public ::testing::Test {
 protected:
  void SetUp() override { fakes::reset_state(); }
  fakes::FakeApp app;
};

// The two halves differ in `tray_fails` alone. Without a tray icon there is nothing to bring a
// hidden window back with, so the switch gives way and the window is shown.
TEST_F(SetupStep, HiddenStartOnlyWithAWorkingTray) {
  app.add_window();
  app.args_ = {"/p", "--hidden"};
  ASSERT_TRUE(setup_app(app));
  EXPECT_FALSE(app.main().visible);

  fakes::reset_state();
  fakes::FakeApp no_tray;
  no_tray.add_window();
  no_tray.args_ = {"/p", "--hidden"};
  no_tray.tray_fails = true;
  // Setup has to succeed without a tray; capturing keeps any message about it out of the test log.
  testing::internal::CaptureStderr();
  ASSERT_TRUE(setup_app(no_tray));
  (void)testing::internal::GetCapturedStderr();
  EXPECT_TRUE(no_tray.main().visible);
}

// The later start's own "--hidden" has no effect on the running window. The lists are compared
// whole, so the order counts too: the window is shown and restored before it takes the focus.
TEST_F(SetupStep, SecondStartShowsRestoresAndFocuses) {
  app.add_window();
  second_instance_callback(app, {"/p", "--hidden"}, "/", {});
  EXPECT_EQ(app.main().calls, (std::vector<std::string>{"show", "unminimize", "focus"}));
  app.main().calls.clear();
  // The desktop's token goes with the focus, so a window manager that prevents focus
  // stealing lets the window come forward.
  second_instance_callback(app, {"/p"}, "/", {"xdg-1", "launcher_TIME99"});
  EXPECT_EQ(app.main().calls, (std::vector<std::string>{"show", "unminimize", "focus with xdg-1|launcher_TIME99"}));
}

TEST_F(SetupStep, AHandOverBeforeTheWindowExistsIsAppliedBySetup) {
  // Started hidden with a working tray: only the later start shows the window.
  app.args_ = {"/p", "--hidden"};
  // No window exists yet, so the request has to be kept until setup runs. Of two such requests the
  // later token wins; its empty first part leaves nothing before the bar.
  second_instance_callback(app, {"/p"}, "/", {"", "first_TIME1"});
  second_instance_callback(app, {"/p"}, "/", {"", "second_TIME2"});
  app.add_window();
  ASSERT_TRUE(setup_app(app));
  EXPECT_TRUE(app.main().visible);
  EXPECT_EQ(app.main().calls.back(), "focus with |second_TIME2");

  // Applied once: a later setup of another run does not show it again.
  fakes::reset_state();
  // A request still held from the first run would make this window visible. reset_state does not
  // clear it; applying it has to.
  fakes::FakeApp next;
  next.args_ = {"/p", "--hidden"};
  next.add_window();
  ASSERT_TRUE(setup_app(next));
  EXPECT_FALSE(next.main().visible);
}

class CloseToTray : public ::testing::Test {
 protected:
  void SetUp() override {
    fakes::reset_state();
    app.add_window();
  }
  // True when the handler left the request alone and the window would really close, false when it
  // was held back.
  bool close(platform::Window& w) {
    platform::CloseRequest request;
    on_window_event(app, w, platform::WindowEvent{&request});
    return !request.prevented();
  }
  fakes::FakeApp app;
};

TEST_F(CloseToTray, FirstCloseHidesAndNotifiesOnceThenOnlyHides) {
  CLOSE_TO_TRAY.store(true);
  // The fake starts hidden, so without this line the check for hiding would pass even if nothing
  // hid the window.
  app.main().visible = true;
  EXPECT_FALSE(close(app.main()));
  EXPECT_FALSE(app.main().visible);
  ASSERT_EQ(app.notifier_.shown.size(), 1u);
  EXPECT_EQ(app.notifier_.shown[0].title, "Brindlemoor is still running");
  EXPECT_EQ(app.notifier_.shown[0].body, "Chat alerts keep coming. Find it in the system tray, or quit from there.");
  // The marker on disk is what keeps the notice from coming again at the second close below.
  std::ifstream marker(app.dir_ / "background-hint-shown", std::ios::binary);
  // Reads raw characters up to the end of the stream, so even a trailing newline would fail the
  // comparison.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(marker), {}), "1");
  EXPECT_FALSE(close(app.main()));
  EXPECT_EQ(app.notifier_.shown.size(), 1u);
}

TEST_F(CloseToTray, CloseGoesOnWhenQuittingOrWithoutTray) {
  EXPECT_TRUE(close(app.main())) << "tray off";
  CLOSE_TO_TRAY.store(true);
  QUIT_ALLOWED.store(true);
  EXPECT_TRUE(close(app.main())) << "quit allowed";
  // Cleared so that the window's label alone decides the next case.
  QUIT_ALLOWED.store(false);
  fakes::FakeWindow other("other");
  EXPECT_TRUE(close(other)) << "another window";
  EXPECT_TRUE(app.notifier_.shown.empty());
}

TEST_F(CloseToTray, MarkerDirectoryCountsAndAFailingMarkerRepeatsTheNotice) {
  CLOSE_TO_TRAY.store(true);
  // The name only has to exist: a folder in the marker's place silences the notice just as the
  // file does.
  std::filesystem::create_directories(app.dir_ / "background-hint-shown");
  EXPECT_FALSE(close(app.main()));
  EXPECT_TRUE(app.notifier_.shown.empty());

  // A folder that exists but takes no new file, even from root.
  fakes::FakeApp unwritable;
  unwritable.add_window();
  unwritable.dir_ = "/proc";
  // One request for each close, so the last check proves that both were held back although no
  // marker could be kept.
  platform::CloseRequest r1, r2;
  on_window_event(unwritable, unwritable.main(), platform::WindowEvent{&r1});
  on_window_event(unwritable, unwritable.main(), platform::WindowEvent{&r2});
  EXPECT_EQ(unwritable.notifier_.shown.size(), 2u) << "without a marker the notice comes again";
  EXPECT_TRUE(r1.prevented() && r2.prevented());
}

// An unknown folder silences the notice, while a known folder that takes no file lets it repeat.
// The close is held back in both cases.
TEST_F(CloseToTray, NoAppDirHidesWithoutNotice) {
  CLOSE_TO_TRAY.store(true);
  app.no_app_dir = true;
  EXPECT_FALSE(close(app.main()));
  EXPECT_TRUE(app.notifier_.shown.empty());
}

}  // namespace
}  // namespace brindlemoor

/*
 * Checks how window states are turned into text and back, and what the window state service has on
 * disk once a run ends. The first tests call the two conversion functions directly, with whole,
 * damaged and partly flagged states. The service tests drive a fake host in the order of a real
 * run: start, window created, window events, exit. The service meets the window only through the
 * hooks it registered in start, so start must come before the other steps. The result is read back
 * from the state file in the fake app's directory.
 */
#include "platform/services/window_state.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/paths.hpp"
#include "tests/src/fakes.hpp"

namespace platform {
namespace {

constexpr std::uint32_t FLAGS = 55;

TEST(WindowStateFile, RoundTripNeverHoldsVisibility) {
  WindowStates states;
  states["main"] = WindowState{1300, 900, 40, 60, true, false, true, true, true};
  const std::string text = serialize_window_states(states, FLAGS);
  EXPECT_EQ(text.find("visible"), std::string::npos);
  EXPECT_EQ(parse_window_states(text, FLAGS), states);
  // Even a file that carries a visibility gives none back.
  auto with_visible = parse_window_states(R"({"main":{"width":1300,"height":900,"visible":false}})", FLAGS);
  EXPECT_EQ(serialize_window_states(with_visible, FLAGS).find("visible"), std::string::npos);
}

TEST(WindowStateFile, DamagedInputYieldsNothingRatherThanGarbage) {
  EXPECT_TRUE(parse_window_states("not json", FLAGS).empty());
  EXPECT_TRUE(parse_window_states("[1,2]", FLAGS).empty());
  // Each field fails in its own way: a negative width, a height that is text, an x far beyond any
  // integer. The valid y does not rescue the position, and "other" gets no entry because 7 is not
  // an object.
  auto states = parse_window_states(R"({"main":{"width":-5,"height":"x","x":1e300,"y":3},"other":7})", FLAGS);
  // Must stop the test on failure: indexing with [] below would insert a missing "main" and the
  // checks would look at that new entry.
  ASSERT_EQ(states.size(), 1u);
  EXPECT_FALSE(states["main"].has_size);
  EXPECT_FALSE(states["main"].has_position);
}

TEST(WindowStateFile, FlagsLeaveOutWhatIsNotKept) {
  WindowStates states;
  states["main"] = WindowState{800, 600, 1, 2, true, true, false, true, true};
  const std::string sizes_only = serialize_window_states(states, STATE_SIZE);
  EXPECT_EQ(sizes_only.find("maximized"), std::string::npos);
  // The quotes make this match the key alone, not an x inside a longer word.
  EXPECT_EQ(sizes_only.find("\"x\""), std::string::npos);
  EXPECT_NE(sizes_only.find("width"), std::string::npos);
}

// Runs the service as the shell does: its hooks see the window and the run's events.
class StateHost final : public ServiceHost {
 public:
  fakes::FakeApp app_;
  App& app() override { return app_; }
  void on_window_created(std::function<void(Window&)> hook) override { created_.push_back(std::move(hook)); }
  void on_window_event(std::function<void(Window&, const WindowEvent&)> hook) override {
    window_hooks_.push_back(std::move(hook));
  }
  void on_run_event(std::function<void(const RunEvent&)> hook) override { run_hooks_.push_back(std::move(hook)); }

  void created(Window& w) {
    for (auto& hook : created_) hook(w);
  }
  void event(Window& w, const WindowEvent& e) {
    for (auto& hook : window_hooks_) hook(w, e);
  }
  void close(Window& w) {
    // The request lives on this stack frame, so a hook may use the pointer only during the call.
    CloseRequest request;
    event(w, WindowEvent{&request});
  }
  void exit() {
    for (auto& hook : run_hooks_) hook(RunEvent{RunExit{0}});
  }
  std::string file() const {
    std::ifstream in(app_.dir_ / ".window-state.json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // With no "main" in the file, [] yields a fresh state instead of an error, which is why the
  // tests print file() beside a mismatch.
  WindowState saved() const { return parse_window_states(file(), FLAGS)["main"]; }

 private:
  std::vector<std::function<void(Window&)>> created_;
  std::vector<std::function<void(Window&, const WindowEvent&)>> window_hooks_;
  std::vector<std::function<void(const RunEvent&)>> run_hooks_;
};

// A withdrawn window as the toolkit reports it: centred where it would show next, not maximized.
void withdraw(fakes::FakeWindow& w) {
  w.visible = false;
  w.maximized = false;
  // Centred on the 1920 by 1080 screen used below: (1920 - 1200) / 2 = 360 and (1080 - 800) / 2 =
  // 140.
  w.placed = Geometry{360, 140, 1200, 800};
}

TEST(WindowStateService, AHiddenWindowKeepsWhatItHadWhenLastShown) {
  // Size comes before position here, while Geometry takes position first.
  const WindowState maximized_at_40_60{1300, 900, 40, 60, true, false, true, true, true};
  struct Case {
    const char* name;
    bool shown_first;
    bool closed_to_tray;
  };
  for (const Case& c : {Case{"quit from the tray after closing to it", true, true},
                        Case{"hidden otherwise, then quit", true, false},
                        Case{"a hidden start never opened", false, false}}) {
    SCOPED_TRACE(c.name);
    StateHost host;
    auto service = make_window_state_service({FLAGS, ".window-state.json"});
    // The hidden start has no shown geometry to learn from, so its state must come from a file
    // that exists before start. The stream is a temporary, closed and flushed at the end of its
    // statement.
    if (!c.shown_first) {
      ASSERT_TRUE(create_private_dirs(host.app_.dir_).ok());
      std::ofstream(host.app_.dir_ / ".window-state.json") << serialize_window_states({{"main", maximized_at_40_60}}, FLAGS);
    }
    ASSERT_TRUE(service->start(host).ok());
    auto& w = host.app_.add_window();
    host.created(w);
    if (c.shown_first) {
      // Placed at 40,60 in its normal size, then maximized.
      w.visible = true;
      w.placed = Geometry{40, 60, 1300, 900};
      host.event(w, WindowEvent{WindowMoved{}});
      w.maximized = true;
      w.placed = Geometry{0, 0, 1920, 1080};
      // The window is maximized by now, so 1920 by 1080 must not replace the normal 1300 by 900
      // noted at the move.
      host.event(w, WindowEvent{WindowResized{}});
      if (c.closed_to_tray) host.close(w);
    }
    withdraw(w);
    // These events report the withdrawn geometry and must leave the kept state alone.
    host.event(w, WindowEvent{WindowMoved{}});
    host.event(w, WindowEvent{WindowResized{}});
    host.exit();
    EXPECT_EQ(host.saved(), maximized_at_40_60) << host.file();
  }
}

TEST(WindowStateService, AShownWindowIsTakenAsItIsAtTheEnd) {
  StateHost host;
  auto service = make_window_state_service({FLAGS, ".window-state.json"});
  ASSERT_TRUE(service->start(host).ok());
  auto& w = host.app_.add_window();
  host.created(w);
  w.visible = true;
  w.placed = Geometry{5, 7, 1000, 700};
  // No event announced the new geometry, so the service has to look at the window itself on exit.
  host.exit();
  EXPECT_EQ(host.saved(), (WindowState{1000, 700, 5, 7, false, false, true, true, true})) << host.file();
}

}  // namespace
}  // namespace platform

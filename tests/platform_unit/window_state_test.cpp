#include "platform/services/window_state.hpp"

#include <gtest/gtest.h>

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
  auto states = parse_window_states(R"({"main":{"width":-5,"height":"x","x":1e300,"y":3},"other":7})", FLAGS);
  ASSERT_EQ(states.size(), 1u);
  EXPECT_FALSE(states["main"].has_size);
  EXPECT_FALSE(states["main"].has_position);
}

TEST(WindowStateFile, FlagsLeaveOutWhatIsNotKept) {
  WindowStates states;
  states["main"] = WindowState{800, 600, 1, 2, true, true, false, true, true};
  const std::string sizes_only = serialize_window_states(states, STATE_SIZE);
  EXPECT_EQ(sizes_only.find("maximized"), std::string::npos);
  EXPECT_EQ(sizes_only.find("\"x\""), std::string::npos);
  EXPECT_NE(sizes_only.find("width"), std::string::npos);
}

}  // namespace
}  // namespace platform

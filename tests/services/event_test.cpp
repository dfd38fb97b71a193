// The page's listeners: an event reaches every listener of its name in the window that
// registered it, and none after it was removed or its page went.
#include "platform/services/event.hpp"

#include <gtest/gtest.h>

#include "tests/services/service_fakes.hpp"

namespace {

using nlohmann::json;
using Kind = service_fakes::Answer::Kind;

// The service's callback writes to messages_, so messages_ is declared before events_ and outlives
// it. The host, which is given a pointer to events_, is declared last and destroyed first.
class EventTest : public ::testing::Test {
 protected:
  EventTest() {
    host_.app_.add_window("main");
    host_.serve({&events_});
  }

  std::uint32_t listen(const std::string& event) {
    auto answer = host_.call("plugin:event|listen", {{"event", event}});
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_EQ(answer.kind, Kind::Value) << answer.failure;
    return answer.value.get<std::uint32_t>();
  }
  // The (event, id, payload) of each message the page got, then forgets them.
  std::vector<json> received() { return std::exchange(messages_, {}); }

  std::vector<json> messages_;
  // Stands in for the page: each message arrives as JSON text and is parsed, so the tests compare
  // content and not key order.
  platform::EventService events_{[this](const std::string& window, const std::string& message) {
    EXPECT_EQ(window, "main");
    messages_.push_back(json::parse(message));
  }};
  service_fakes::FakeHost host_;
};

TEST_F(EventTest, AnEventReachesEachListenerOfItsNameUntilItIsRemovedOrThePageGoes) {
  const auto first = listen("deep-link://new-url");
  const auto second = listen("deep-link://new-url");
  // A listener of another name, which must stay silent in both deliveries below.
  listen("other");
  EXPECT_EQ(host_.call("plugin:event|emit", {{"event", "deep-link://new-url"}, {"payload", {"a"}}}).kind, Kind::Value);
  // The comparison is ordered, so listeners are served in the order they registered. Taking the
  // messages also empties the list for the next check.
  EXPECT_EQ(received(), (std::vector<json>{{{"event", "deep-link://new-url"}, {"id", first}, {"payload", {"a"}}},
                                           {{"event", "deep-link://new-url"}, {"id", second}, {"payload", {"a"}}}}));

  EXPECT_EQ(host_.call("plugin:event|unlisten", {{"event", "deep-link://new-url"}, {"eventId", first}}).kind,
            Kind::Value);
  // Sent without a payload, which the remaining listener receives as null.
  EXPECT_EQ(host_.call("plugin:event|emit_to", {{"event", "deep-link://new-url"}}).kind, Kind::Value);
  EXPECT_EQ(received(), (std::vector<json>{{{"event", "deep-link://new-url"}, {"id", second}, {"payload", nullptr}}}));

  events_.forget_window("main");
  EXPECT_TRUE(events_.emit("deep-link://new-url", 1).ok());
  // Two names are tried because forgetting a window drops all its listeners, not those of one
  // event. Emitting to nobody still succeeds.
  EXPECT_TRUE(events_.emit("other", 1).ok());
  EXPECT_EQ(received(), std::vector<json>{}) << "a reload ends the page's listeners";
}

TEST_F(EventTest, BadNamesAndListenersAreRefusedAndNothingIsDelivered) {
  // This listener stays registered throughout, so a refused call that removed it or delivered to
  // it would show in the last check.
  const auto id = listen("quit-requested");
  const std::vector<std::pair<platform::ChannelRequest, std::string>> cases = {
      {host_.json_request("plugin:event|listen", {{"event", "has space"}}), "invalid event name"},
      {host_.json_request("plugin:event|emit", {{"event", ""}}), "invalid event name"},
      {host_.json_request("plugin:event|listen", {{"event", 5}}),
       "invalid args `event` for command `listen`: invalid type: integer `5`, expected a string"},
      {host_.json_request("plugin:event|unlisten", {{"event", "quit-requested"}, {"eventId", -1}}),
       "invalid args `eventId` for command `unlisten`: invalid value: integer `-1`, expected u32"},
      // Once the call that ended the program.
      {host_.bytes_request("plugin:event|unlisten", {1, 2, 3}),
       "invalid args `event` for command `unlisten`: command unlisten expected a value for key event but the IPC "
       "call used a bytes payload"},
  };
  for (const auto& [request, failure] : cases) EXPECT_EQ(host_.start(request)->wait().failure, failure);
  EXPECT_FALSE(events_.emit("has space", 1).ok());
  // Exactly one message proves three things: the refused unlisten calls removed nothing, the
  // refused listen calls added nothing to this name, and the bad emit delivered nothing.
  EXPECT_TRUE(events_.emit("quit-requested", nullptr).ok());
  EXPECT_EQ(received(), (std::vector<json>{{{"event", "quit-requested"}, {"id", id}, {"payload", nullptr}}}))
      << "the listener is still there";
}

}  // namespace

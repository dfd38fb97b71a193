// Desktop notifications from the page: the permission answer follows whether a
// notification server answers, and a click brings the calling window forward.
#include <gtest/gtest.h>

#include "platform/services/notification.hpp"
#include "tests/services/service_fakes.hpp"

namespace {

using nlohmann::json;
using Kind = service_fakes::Answer::Kind;

class NotificationTest : public ::testing::Test {
 protected:
  // The member initialisers have already run, so service_ exists when it is handed to the host.
  // The window is called "main" because the host's requests name that label as their caller.
  NotificationTest() {
    host_.app_.add_window("main");
    host_.serve({service_.get()});
  }
  service_fakes::Answer call(const std::string& command, json args = json::object()) {
    return host_.call("plugin:notification|" + command, std::move(args));
  }
  service_fakes::FakeHost host_;
  std::unique_ptr<platform::Service> service_ = platform::make_notification_service();
};

TEST_F(NotificationTest, PermissionIsGrantedExactlyWhileAServerAnswers) {
  for (bool server : {true, false}) {
    SCOPED_TRACE(server ? "with a server" : "without a server");
    // The same running service sees the server go away on the second pass, so an answer remembered
    // from the first would fail here.
    host_.app_.notifier_.available = server;
    EXPECT_EQ(call("is_permission_granted").value, json(server));
    EXPECT_EQ(call("request_permission").value, server ? "granted" : "denied");
    EXPECT_EQ(call("permission_state").value, server ? "granted" : "denied");
  }
}

TEST_F(NotificationTest, NotifyShowsTitleBodyAndIconAndAClickBringsTheWindowForward) {
  auto& main = host_.app_.main();
  // Both command names must give the same result: shown[0] comes from "notify" and shown[1] from
  // "show".
  for (const char* command : {"notify", "show"}) {
    EXPECT_EQ(call(command, {{"options", {{"title", "Book club"}, {"body", "Ada: hello"}, {"icon", "mail"}}}}).kind,
              Kind::Value);
  }
  EXPECT_EQ(call("notify", {{"options", {{"title", "Only a title"}}}}).kind, Kind::Value);
  // A reference to the live list, so the size check at the end also covers the refused calls.
  const auto& shown = host_.app_.notifier_.shown;
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[1].title, "Book club");
  EXPECT_EQ(shown[1].body, "Ada: hello");
  EXPECT_EQ(shown[1].icon, "mail");
  // A missing body becomes an empty string, while a missing icon stays absent.
  EXPECT_EQ(shown[2].body, "");
  EXPECT_FALSE(shown[2].icon.has_value());

  ASSERT_TRUE(shown[0].on_activated);
  // Hidden first, so that becoming visible can only come from the activation callback.
  main.visible = false;
  shown[0].on_activated();
  EXPECT_TRUE(main.visible);
  // The order counts: the window is shown and restored before it asks for focus.
  EXPECT_EQ(main.calls, (std::vector<std::string>{"show", "unminimize", "focus"}));

  // Nothing is shown for arguments the page got wrong.
  EXPECT_EQ(call("notify", {{"title", "flat"}}).failure,
            "invalid args `options` for command `notify`: command notify missing required key options");
  EXPECT_EQ(call("notify", {{"options", {{"body", "no title"}}}}).failure,
            "invalid args `options` for command `notify`: missing field `title`");
  EXPECT_EQ(call("notify", {{"options", {{"title", 5}}}}).failure,
            "invalid args `options` for command `notify`: invalid type: integer `5`, expected a string");
  // Still the three from above: none of the refused calls reached the notifier.
  EXPECT_EQ(shown.size(), 3u);
}

}  // namespace

// The save dialog opens only for arguments of exactly the shape it reads, and then with
// what they say.
#include "platform/services/dialog.hpp"

#include <gtest/gtest.h>

#include "tests/services/service_fakes.hpp"

namespace {

using nlohmann::json;
using Kind = service_fakes::Answer::Kind;

// Records what it was asked and cancels, as a member closing the dialog would.
struct RecordingDialog final : platform::SaveDialog {
  // Not owned: the vector must outlive the dialog, which the fixture ensures by declaring asked_
  // before service_.
  std::vector<platform::SaveDialogOptions>* asked;
  explicit RecordingDialog(std::vector<platform::SaveDialogOptions>* into) : asked(into) {}
  void ask(platform::App&, platform::SaveDialogOptions options,
           std::function<void(std::optional<std::string>)> done) override {
    asked->push_back(std::move(options));
    // Answers before ask returns, so a call that opens the dialog never waits for a person.
    done(std::nullopt);
  }
};

class DialogTest : public ::testing::Test {
 protected:
  // Members are built in declaration order before this body runs, so the host is handed a finished
  // service; on teardown the host goes first.
  DialogTest() { host_.serve({service_.get()}); }

  std::vector<platform::SaveDialogOptions> asked_;
  std::unique_ptr<platform::Service> service_ =
      platform::make_dialog_service(std::make_unique<RecordingDialog>(&asked_));
  service_fakes::FakeHost host_;
};

TEST_F(DialogTest, NoDialogOpensForArgumentsOfAnotherShape) {
  // Balanced brackets make this well-formed JSON of 6000 characters, so it must fail for its shape
  // or depth, without exhausting the stack of a parser that recurses.
  const std::string deep = std::string(3000, '[') + std::string(3000, ']');
  // The text/plain row carries a body that is fine in itself: an empty object opens a dialog in
  // the next test. Only its content type can be the reason for the refusal.
  const std::vector<std::pair<std::string, std::string>> bodies = {
      {"application/octet-stream", "\x01\x02"}, {"application/json", ""},      {"application/json", "[]"},
      {"application/json", "\"save\""},         {"application/json", "7"},     {"application/json", "null"},
      {"application/json", deep},               {"text/plain", "{}"},          {"application/json", "{\"options\":"},
  };
  for (const auto& [type, body] : bodies) {
    auto request = service_fakes::FakeHost::request("plugin:dialog|save");
    request.content_type = type;
    request.body.assign(body.begin(), body.end());
    EXPECT_EQ(host_.start(std::move(request))->wait().kind, Kind::Failure) << body.substr(0, 20);
  }
  // The braces {{"name", "PNG"}} build a JSON object, so the first filters row is an object where
  // a list belongs. The next is a list whose filter has no extensions, and the last has a number
  // as an extension.
  const std::vector<json> wrong_kinds = {
      {{"options", 5}},
      {{"options", {{"title", 5}}}},
      {{"options", {{"defaultPath", true}}}},
      {{"options", {{"canCreateDirectories", "yes"}}}},
      {{"options", {{"filters", {{"name", "PNG"}}}}}},
      {{"options", {{"filters", json::array({{{"name", "PNG"}}})}}}},
      {{"options", {{"filters", json::array({{{"name", "PNG"}, {"extensions", {1}}}})}}}},
  };
  for (const auto& args : wrong_kinds) {
    // Only the common start is compared, since the rest of the message differs with each wrong
    // field.
    EXPECT_TRUE(host_.call("plugin:dialog|save", args).failure.starts_with("invalid args `options` for command "
                                                                            "`save`: "))
        << args.dump();
  }
  EXPECT_TRUE(asked_.empty()) << asked_.size() << " dialogs opened";
}

TEST_F(DialogTest, ADialogOfTheRightShapeOpensWithWhatItSays) {
  host_.app_.add_window("main");
  // A cancelled dialog is a value, not a failure. This call without options also supplies the
  // defaults checked below: empty title, no path, directories allowed.
  EXPECT_EQ(host_.call("plugin:dialog|save", json::object()).kind, Kind::Value);
  EXPECT_EQ(host_.call("plugin:dialog|save",
                       {{"options",
                         {{"title", "Save photo"},
                          {"defaultPath", "/tmp/photo.png"},
                          {"canCreateDirectories", false},
                          {"filters", json::array({{{"name", "Image"}, {"extensions", {"png", "jpg"}}}})}}}})
                .value,
            nullptr);
  // Stops the test here if a dialog is missing, since the lines below index both entries.
  ASSERT_EQ(asked_.size(), 2u);
  EXPECT_EQ(asked_[0].title, "");
  EXPECT_FALSE(asked_[0].default_path);
  EXPECT_TRUE(asked_[0].can_create_directories);
  EXPECT_EQ(asked_[1].title, "Save photo");
  EXPECT_EQ(asked_[1].default_path, "/tmp/photo.png");
  EXPECT_FALSE(asked_[1].can_create_directories);
  ASSERT_EQ(asked_[1].filters.size(), 1u);
  EXPECT_EQ(asked_[1].filters[0].name, "Image");
  EXPECT_EQ(asked_[1].filters[0].extensions, (std::vector<std::string>{"png", "jpg"}));
  // The arguments name no window, so the label has to come from the call itself.
  EXPECT_EQ(asked_[1].window_label, "main");
}

}  // namespace

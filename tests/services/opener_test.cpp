// Which addresses the page may open and where each goes: the default handler of its
// scheme, this desktop's sound settings for the microphone page, or a refusal.
#include <gtest/gtest.h>

#include "manifest/capability.hpp"
#include "platform/services/opener.hpp"
#include "tests/services/service_fakes.hpp"

namespace {

// Records requests in place of running anything. Both actions report success, so a failure seen in
// a test comes from the code that decides, not from the launcher.
struct RecordingLauncher final : platform::OpenerLauncher {
  std::vector<std::string> programs;  // what is on the search path
  std::vector<std::string> opened;
  std::vector<std::vector<std::string>> started;
  platform::Result<void> open_default(const std::string& address) override {
    opened.push_back(address);
    return platform::success();
  }
  bool has_program(const std::string& name) override {
    return std::find(programs.begin(), programs.end(), name) != programs.end();
  }
  platform::Result<void> spawn(const std::vector<std::string>& argv) override {
    started.push_back(argv);
    return platform::success();
  }
};

// The program's own capability, as the page's calls get it.
manifest::ServiceCommandGrants open_url_grants() {
  // Static, so the capability is resolved on the first call and reused for every row of the tables
  // below.
  static const auto capability = manifest::resolve_capability(
      {"service.example", "hosting.example", "cloud.example", "objects-a.example", "objects-b.example", "cdn.example"},
      "app://localhost");
  // The dereference relies on the capability granting this command to the window "main" at the
  // same origin it was resolved for.
  return *capability.check("plugin:opener|open_url", "main", "app://localhost");
}

TEST(Opener, AddressesGoToTheirHandlerOrAreRefused) {
  struct Row {
    std::string address;
    std::string outcome;  // "default", "settings" or the failure text
  };
  // The two kinds of refusal differ. The keyboard address gets past the permission check but
  // matches no settings page, while "ms-settings:privacy-webcam" is not permitted at all. An
  // explicit port does not matter for http and https, but a space in the host does.
  const std::vector<Row> rows = {
      {"mailto:ada@example.com?subject=Hi%20there", "default"},
      {"tel:+441234567890", "default"},
      {"https://example.com/a?b=c#d", "default"},
      {"http://example.com/", "default"},
      {"ms-settings:privacy-microphone", "settings"},
      {"x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone", "settings"},
      {"x-apple.systempreferences:com.apple.preference.keyboard",
       "No settings page for x-apple.systempreferences:com.apple.preference.keyboard on this desktop"},
      {"ms-settings:privacy-webcam", "Not allowed to open url ms-settings:privacy-webcam"},
      {"file:///etc/passwd", "Not allowed to open url file:///etc/passwd"},
      {"javascript:alert(1)", "Not allowed to open url javascript:alert(1)"},
      {"http://example.com:8080/", "default"},
      {"https://example.com:8443/", "default"},
      {"brindlemoor://chat/1", "Not allowed to open url brindlemoor://chat/1"},
      {"https://exa mple.com/", "Not allowed to open url https://exa mple.com/"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.address);
    // A new launcher for each row, so its records belong to one address only.
    RecordingLauncher launcher;
    // With both programs present and the desktop "GNOME", the settings rows must start
    // gnome-control-center and not pavucontrol.
    launcher.programs = {"gnome-control-center", "pavucontrol"};
    auto result = platform::open_url(row.address, open_url_grants(), launcher, "GNOME");
    if (row.outcome == "default") {
      EXPECT_TRUE(result.ok()) << result.error().message;
      // Exactly one opening with the address unchanged: the "%20" in the mailto row must not be
      // decoded on the way.
      EXPECT_EQ(launcher.opened, std::vector<std::string>{row.address});
    } else if (row.outcome == "settings") {
      EXPECT_TRUE(result.ok()) << result.error().message;
      // A settings address must not also reach the default handler.
      EXPECT_TRUE(launcher.opened.empty());
      EXPECT_EQ(launcher.started, (std::vector<std::vector<std::string>>{{"gnome-control-center", "sound"}}));
    } else {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error().message, row.outcome);
      EXPECT_TRUE(launcher.opened.empty());
      EXPECT_TRUE(launcher.started.empty());
    }
  }
}

TEST(Opener, TheMicrophonePageOpensTheSoundSettingsThisDesktopHas) {
  struct Row {
    std::vector<std::string> programs;
    std::string desktop;
    std::vector<std::string> started;  // empty: none found
  };
  // The first two rows have the same programs, so only the desktop name decides between them.
  // "ubuntu:GNOME" shows that one entry of a colon-separated list is enough. With an empty or
  // other desktop name, whatever program is installed is used.
  const std::vector<Row> rows = {
      {{"gnome-control-center", "systemsettings"}, "KDE", {"systemsettings", "kcm_pulseaudio"}},
      {{"gnome-control-center", "systemsettings"}, "ubuntu:GNOME", {"gnome-control-center", "sound"}},
      {{"systemsettings5"}, "", {"systemsettings5", "kcm_pulseaudio"}},
      {{"pavucontrol"}, "XFCE", {"pavucontrol", "--tab=4"}},
      {{}, "XFCE", {}},
  };
  for (const Row& row : rows) {
    RecordingLauncher launcher;
    launcher.programs = row.programs;
    auto result = platform::open_url("ms-settings:privacy-microphone", open_url_grants(), launcher, row.desktop);
    // An empty `started` marks the row where no program is installed, which must fail with a
    // message and start nothing.
    if (row.started.empty()) {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error().message, "No settings page for ms-settings:privacy-microphone on this desktop");
      EXPECT_TRUE(launcher.started.empty());
    } else {
      EXPECT_TRUE(result.ok());
      // Comparing the whole list shows that the search stops at the first program started.
      EXPECT_EQ(launcher.started, std::vector<std::vector<std::string>>{row.started});
    }
  }
}

TEST(Opener, TheCommandReadsItsAddressAndAnswersNull) {
  auto launcher = std::make_unique<RecordingLauncher>();
  // Taken before the move below. The launcher object stays where it is and only its owner changes,
  // so the reference holds while `service` lives.
  RecordingLauncher& seen = *launcher;
  service_fakes::FakeHost host;
  auto service = platform::make_opener_service(std::move(launcher));
  host.serve({service.get()});
  // Success carries no data: the page gets a JSON null.
  EXPECT_TRUE(host.call("plugin:opener|open_url", {{"url", "mailto:a@b.c"}}).value.is_null());
  EXPECT_EQ(seen.opened, std::vector<std::string>{"mailto:a@b.c"});
  EXPECT_EQ(host.call("plugin:opener|open_url", {{"url", "file:///etc/passwd"}}).failure,
            "Not allowed to open url file:///etc/passwd");
  // The call has an argument, but under another key, so the error names the missing `url`.
  EXPECT_EQ(host.call("plugin:opener|open_url", {{"path", "/tmp"}}).failure,
            "invalid args `url` for command `open_url`: command open_url missing required key url");
}

}  // namespace

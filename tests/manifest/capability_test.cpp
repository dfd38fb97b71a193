// The access check of the page's service calls, against the program's own capability:
// which caller may call what, and which addresses the web requests may reach.
#include <gtest/gtest.h>

#include <string>

#include "manifest/app_manifest.hpp"
#include "manifest/deployment_config.hpp"

namespace manifest {
namespace {

// Built once, on first use, and shared by the tests here. The asset table is empty because these
// checks look only at the capability.
const AppManifest& program_manifest() {
  static const AppManifest manifest = build_app_manifest(AssetTable{});
  return manifest;
}

// A call is allowed only if command, window and origin all match. Each refused row spoils one or
// more of the three, and comparison is exact: "Main", "main2" and a command with a trailing space
// all fail, as does the right host with a port added.
TEST(Capability, OnlyTheMainWindowOfTheOwnOriginMayCall) {
  const ResolvedCapability& capability = program_manifest().capability;
  struct Row {
    std::string command, window, origin;
    bool allowed;
  };
  const std::vector<Row> rows = {
      {"plugin:event|listen", "main", "app://localhost", true},
      {"plugin:http|fetch", "main", "app://localhost", true},
      {"plugin:opener|open_url", "main", "app://localhost", true},
      // Another window of the program, or none known.
      {"plugin:event|listen", "settings", "app://localhost", false},
      {"plugin:event|listen", "Main", "app://localhost", false},
      {"plugin:event|listen", "main2", "app://localhost", false},
      {"plugin:event|listen", "", "app://localhost", false},
      // Another origin in the right window: a page the web view was made to show.
      {"plugin:event|listen", "main", "https://example.org", false},
      {"plugin:http|fetch", "main", "http://127.0.0.1:8787", false},
      {"plugin:fs|write_file", "main", "file://", false},
      {"plugin:event|listen", "main", "app://localhost.evil.example", false},
      {"plugin:event|listen", "main", "app://localhost:1", false},
      {"plugin:event|listen", "main", "", false},
      // Commands the capability does not list, or spelt otherwise.
      {"plugin:dialog|open", "main", "app://localhost", false},
      {"plugin:window|close", "main", "app://localhost", false},
      {"plugin:event|Listen", "main", "app://localhost", false},
      {"plugin:event|listen ", "main", "app://localhost", false},
  };
  for (const Row& row : rows) {
    // check() gives an empty result for a refusal, so has_value() is the whole verdict here; the
    // scopes inside it are tested below.
    EXPECT_EQ(capability.check(row.command, row.window, row.origin).has_value(), row.allowed)
        << row.command << " from " << row.window << " at " << row.origin;
  }
  // Pins the size of the command list, so adding or removing a command means changing this number
  // too.
  EXPECT_EQ(capability.commands.size(), 137u);
}

// Addresses are put together from the deployment constants, so the cases follow a change of
// domain. The service is allowed both bare and with a subdomain in front, the other configured
// domains only with a subdomain.
TEST(Capability, WebRequestsReachTheConfiguredServicesOnly) {
  const std::string service(deployment::SERVICE_DOMAIN);
  const std::string hosting(deployment::HOSTING_DOMAIN);
  const std::string cloud(deployment::CLOUD_STORAGE_DOMAIN);
  const std::string objects_a(deployment::OBJECT_STORAGE_DOMAINS[0]);
  const std::string objects_b(deployment::OBJECT_STORAGE_DOMAINS[1]);
  const std::string cdn(deployment::CDN_DOMAIN);
  // In the "@evil.example" case the service name is merely the user part of the address and the
  // host is evil.example. The "evil" prefix case has no dot before the service name, so it is
  // another domain and not a subdomain. The loopback names pass over plain http with or without a
  // port, but the IPv6 form does not.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://" + service + "/", true},
      {"https://" + service + "/api/chat/groups?page=2", true},
      {"https://media." + service + "/a.png", true},
      {"https://realtime." + hosting + "/apps/x", true},
      {"https://bucket." + cloud + "/photo.jpg", true},
      {"https://bucket." + objects_a + "/voice.m4a", true},
      {"https://account." + objects_b + "/video.mp4", true},
      {"https://d123." + cdn + "/thumb.webp", true},
      {"http://localhost:8787/api/me", true},
      {"http://127.0.0.1:1/", true},
      {"http://127.0.0.1/", true},
      // The service over plain http or on another port, the bare outside domains,
      // look-alike hosts and the local names over https.
      {"http://" + service + "/", false},
      {"https://" + service + ":8443/", false},
      {"https://" + hosting + "/", false},
      {"https://" + cdn + "/", false},
      {"https://" + service + ".evil.example/", false},
      {"https://evil" + service + "/", false},
      {"https://" + service + "@evil.example/", false},
      {"https://localhost:8787/", false},
      {"https://127.0.0.1:8787/", false},
      {"http://[::1]:8787/", false},
      {"https://example.org/", false},
      {"file:///etc/passwd", false},
  };
  // The commands that start, send, read and cancel a request must all carry the same address
  // scope, so the full list of cases runs for each.
  for (const char* command :
       {"plugin:http|fetch", "plugin:http|fetch_send", "plugin:http|fetch_read_body", "plugin:http|fetch_cancel",
        "plugin:http|fetch_cancel_body"}) {
    auto grants = program_manifest().capability.check(command, "main", "app://localhost");
    // Must stop the test on failure, since the lines below dereference grants.
    ASSERT_TRUE(grants) << command;
    EXPECT_EQ(grants->global, nullptr) << "the web requests have no global scope";
    for (const auto& [address, allowed] : cases) {
      EXPECT_EQ(grants->allows_address(address), allowed) << command << " " << address;
    }
  }
}

TEST(Capability, TheOpenerAdmitsWebMailTelephoneAndTheMicrophonePage) {
  auto grants = program_manifest().capability.check("plugin:opener|open_url", "main", "app://localhost");
  ASSERT_TRUE(grants);
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://example.org/", true},
      {"https://example.org:8443/a", true},
      {"http://example.org:8080/", true},
      {"mailto:help@example.org", true},
      {"tel:+441234567", true},
      {"ms-settings:privacy-microphone", true},
      {"ms-settings:privacy-webcam", false},
      {"file:///etc/passwd", false},
      {"brindlemoor://chat/1", false},
  };
  for (const auto& [address, allowed] : cases) EXPECT_EQ(grants->allows_address(address), allowed) << address;
}

}  // namespace
}  // namespace manifest

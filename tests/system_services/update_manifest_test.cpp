/*
 * Checks the decisions made before an update is fetched: how two versions compare, whether a
 * manifest offers a build for this platform, and which addresses may be asked. Version texts go
 * through parse_semver into compare_versions, and a parsed current version is handed to
 * read_update_manifest with JSON built by offer_json. The address check stands apart and takes
 * plain strings.
 */
#include "platform/services/update_manifest.hpp"

#include <gtest/gtest.h>

#include "platform/services/update_fetch.hpp"
#include "platform/services/update_version.hpp"

namespace platform {
namespace {

// A text that does not parse marks the test as failed but does not stop it; a default SemVer is
// returned so that the remaining rows still run.
manifest::SemVer v(const char* text) {
  auto parsed = manifest::parse_semver(text);
  EXPECT_TRUE(parsed) << text;
  return parsed.value_or(manifest::SemVer{});
}

TEST(UpdateVersion, SemanticOrder) {
  // Each row: a < b.
  const std::vector<std::pair<const char*, const char*>> ascending = {
      {"0.5.1", "0.5.10"},
      {"0.5.9", "0.5.10"},
      {"0.5.10", "0.6.0"},
      {"0.9.99", "1.0.0"},
      {"0.5.2-beta.1", "0.5.2"},
      {"0.5.1", "0.5.2-alpha"},
      {"1.0.0-alpha", "1.0.0-alpha.1"},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta"},
      {"1.0.0-alpha.beta", "1.0.0-beta"},
      {"1.0.0-beta.2", "1.0.0-beta.11"},
      {"1.0.0-beta.11", "1.0.0-rc.1"},
      {"1.0.0-rc.1", "1.0.0"},
  };
  // Both directions are tried, so a comparison that gave "less" for any unequal pair would fail.
  // Numeric parts compare as numbers: 0.5.9 comes before 0.5.10, though as text it would come
  // after.
  for (const auto& [a, b] : ascending) {
    EXPECT_TRUE(compare_versions(v(a), v(b)) < 0) << a << " < " << b;
    EXPECT_TRUE(compare_versions(v(b), v(a)) > 0) << b << " > " << a;
  }
  EXPECT_TRUE(compare_versions(v("0.5.1+build.7"), v("0.5.1")) == 0) << "build metadata does not count";
}

std::string offer_json(const char* version) {
  return std::string(R"({"version": ")") + version +
         R"(", "notes": "Fixes", "pub_date": "2026-12-01T00:00:00Z",
            "platforms": {"linux-x86_64": {"url": "https://updates.example/b", "signature": "c2ln"}}})";
}

TEST(UpdateManifest, OffersOnlyANewerVersionForThisPlatform) {
  const auto current = v("0.5.1");
  auto newer = read_update_manifest(offer_json("0.5.10"), current, "linux-x86_64");
  ASSERT_TRUE(newer);
  ASSERT_TRUE(*newer);
  EXPECT_EQ((*newer)->version, "0.5.10");
  EXPECT_EQ((*newer)->url, "https://updates.example/b");
  EXPECT_EQ((*newer)->signature, "c2ln");
  EXPECT_EQ((*newer)->notes, "Fixes");

  // Two layers are told apart here: the result itself succeeds, and the optional inside it is
  // empty. Having nothing newer is an ordinary answer, while a missing platform or a broken
  // manifest is an error.
  for (const char* same_or_older : {"0.5.1", "0.5.1-rc.1", "0.5.0", "0.4.99"}) {
    auto none = read_update_manifest(offer_json(same_or_older), current, "linux-x86_64");
    ASSERT_TRUE(none) << same_or_older;
    EXPECT_FALSE(*none) << same_or_older;
  }

  auto elsewhere = read_update_manifest(offer_json("0.6.0"), current, "linux-aarch64");
  ASSERT_FALSE(elsewhere);
  EXPECT_EQ(elsewhere.error().message, "the update offers no build for linux-aarch64");
  // The fourth text has a valid, newer version but no platforms, so a good version alone is not
  // enough.
  for (const char* broken : {"[]", "{\"version\": \"v0.6\"}", "{\"version\": 6}", "{\"version\": \"0.6.0\"}", "no"}) {
    EXPECT_FALSE(read_update_manifest(broken, current, "linux-x86_64")) << broken;
  }
}

TEST(UpdateFetch, OnlyHttpsOrThisComputer) {
  for (const char* allowed : {"https://updates.example/latest.json", "http://127.0.0.1:8787/desktop/latest.json",
                              "http://localhost:9/x", "http://[::1]:9/x"}) {
    EXPECT_TRUE(check_update_address(allowed)) << allowed;
  }
  // "127.0.0.1.example" starts like the loopback address but is another host, so plain http is
  // allowed by the whole host name and not by its beginning.
  for (const char* refused : {"http://updates.example/latest.json", "http://127.0.0.1.example/x", "file:///etc/passwd",
                              "ftp://updates.example/b", "not an address"}) {
    EXPECT_FALSE(check_update_address(refused)) << refused;
  }
}

}  // namespace
}  // namespace platform

/*
 * Holds the manifest from build_app_manifest to the values the program relies on: window,
 * identity, policy, service settings, update key and icon. The tests of fixed settings pass an
 * empty AssetTable, as nothing they check comes from the assets; one test passes a fixture table
 * to see that it is taken over. Each test builds its own manifest, so they share no state and run
 * in any order. parse_semver is tested apart, with texts it must read and texts it must refuse.
 */
#include "manifest/app_manifest.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdio>
#include <cstring>

#include "fixture_table.hpp"
#include "manifest/deployment_config.hpp"

namespace manifest {
namespace {

// Gives the bytes only when the whole text is Base64, else nullopt. The buffer starts at the
// text's length, always enough since four characters give at most three bytes, and is cut to the
// real length at the end.
std::optional<std::string> base64_decode(std::string_view text) {
  std::string out(text.size(), '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // No characters are set to be ignored, so decoding stops at a line feed or space. Because an end
  // pointer is passed, libsodium does not count leftover text as an error; comparing that pointer
  // with the text's end does.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

TEST(AppManifest, WindowMainAsTheProgramNeedsIt) {
  const auto manifest = build_app_manifest(AssetTable{});
  // ASSERT rather than EXPECT: the next line reads element 0, which must exist.
  ASSERT_EQ(manifest.config.windows.size(), 1u);
  const WindowSettings& w = manifest.config.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_TRUE(w.create);
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "Brindlemoor");
  EXPECT_EQ(std::pair(w.width, w.height), std::pair(1200, 800));
  EXPECT_EQ(w.min_width, 900);
  EXPECT_EQ(w.min_height, 600);
  // One check for four fields: a failure shows the whole expression, not which field was set.
  EXPECT_FALSE(w.max_width || w.max_height || w.x || w.y);
  EXPECT_TRUE(w.center);
  EXPECT_FALSE(w.visible) << "created invisible; the setup step shows it";
  EXPECT_TRUE(w.decorations && w.resizable && w.maximizable && w.minimizable && w.closable);
  EXPECT_TRUE(w.focus && w.focusable && w.shadow);
  EXPECT_FALSE(w.fullscreen || w.maximized || w.transparent || w.always_on_top || w.always_on_bottom ||
               w.visible_on_all_workspaces || w.content_protected || w.skip_taskbar);
  EXPECT_TRUE(w.drag_drop_enabled);
  EXPECT_TRUE(w.zoom_hotkeys_enabled);
  EXPECT_FALSE(w.browser_extensions_enabled || w.use_https_scheme || w.incognito || w.javascript_disabled);
  EXPECT_TRUE(w.allow_link_preview && w.general_autofill_enabled);
  // The extra parentheses are needed: the preprocessor does not group by braces and would split
  // the initializer at its commas.
  EXPECT_EQ(w.background_color, (Color{0xFB, 0xF8, 0xF3, 0xFF}));
  EXPECT_FALSE(w.theme);
  EXPECT_TRUE(w.hidden_title);
  EXPECT_EQ(w.title_bar_style, TitleBarStyle::Overlay);
}

TEST(AppManifest, IdentityBuildAndBundle) {
  const auto manifest = build_app_manifest(AssetTable{});
  EXPECT_EQ(manifest.config.product_name, "Brindlemoor");
  // The version comes from the build's one version file; its text and its numbers agree.
  EXPECT_EQ(manifest.config.version, VERSION);
  EXPECT_EQ(manifest.config.identifier, "app.brindlemoor.desktop");
  EXPECT_EQ(manifest.config.build.dev_url, "http://localhost:1420/");
  EXPECT_EQ(manifest.config.build.frontend_dist, "../dist");
  EXPECT_EQ(manifest.config.bundle.icons,
            (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                                      "icons/icon.ico"}));
  EXPECT_EQ(manifest.identity.name, "Brindlemoor");
  EXPECT_EQ(manifest.identity.version, (SemVer{VERSION_MAJOR, VERSION_MINOR, VERSION_PATCH, "", ""}));
  EXPECT_EQ(manifest.identity.authors.size(), 1u);
  EXPECT_EQ(manifest.identity.description, "Brindlemoor desktop companion app");
  EXPECT_EQ(manifest.identity.package_name, "brindlemoor-desktop");
}

TEST(AppManifest, PolicyIsTheProductionTextWidenedByTheLoopbackOrigins) {
  const auto manifest = build_app_manifest(AssetTable{});
  // Both sides rest on policy_with_origins, so this pins which policy and which origins go in, not
  // how they are joined.
  EXPECT_EQ(manifest.content_security_policy,
            policy_with_origins(production_content_security_policy(), deployment::LOOPBACK_ORIGINS));
}

TEST(AppManifest, ServiceSettings) {
  const auto manifest = build_app_manifest(AssetTable{});
  // The exact count makes a third plugin fail here, even one with valid settings.
  EXPECT_EQ(manifest.plugins.size(), 2u);
  EXPECT_EQ(manifest.plugins.at("deep-link"), nlohmann::json::parse(R"({"desktop": {"schemes": ["brindlemoor"]}})"));
  const auto& updater = manifest.plugins.at("updater");
  EXPECT_EQ(updater.at("endpoints"), nlohmann::json::array({std::string(deployment::UPDATER_ENDPOINT)}));
  EXPECT_TRUE(deployment::UPDATER_ENDPOINT.ends_with("/desktop/latest.json"));
  EXPECT_EQ(updater.at("pubkey"), std::string(deployment::UPDATER_PUBKEY));
}

// The update key is a minisign public-key file, Base64-encoded: a comment line naming
// the key id, then the Base64 of "Ed", the 8-byte key id and the 32-byte Ed25519 key.
TEST(AppManifest, UpdateKeyDecodesToAMinisignPublicKeyFile) {
  // sodium_init gives 0 the first time, 1 when already initialised and -1 on failure, so any order
  // of tests passes.
  ASSERT_GE(sodium_init(), 0);
  const auto manifest = build_app_manifest(AssetTable{});
  const std::string key = manifest.plugins.at("updater").at("pubkey");
  // The file is 55 + 1 + 56 + 1 = 113 bytes; Base64 writes 4 characters for each started group of
  // 3, so 38 groups make 152.
  ASSERT_EQ(key.size(), 152u);
  const auto file = base64_decode(key);
  ASSERT_TRUE(file);
  ASSERT_EQ(file->size(), 55u + 1 + 56 + 1);
  // The 39 characters of the prefix and 16 hex digits make the 55 of the comment; the 42 key bytes
  // make the 56 of the second line.
  const std::string comment = file->substr(0, 55), line = file->substr(56, 56);
  EXPECT_EQ((*file)[55], '\n');
  EXPECT_EQ(file->back(), '\n');
  const std::string prefix = "untrusted comment: minisign public key ";
  ASSERT_TRUE(comment.starts_with(prefix));
  const std::string id_hex = comment.substr(prefix.size());
  ASSERT_EQ(id_hex.size(), 16u);
  for (char c : id_hex) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << id_hex;

  const auto decoded = base64_decode(line);
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->size(), 2u + 8 + 32);
  EXPECT_EQ(decoded->substr(0, 2), "Ed");
  // minisign prints the id as a little-endian number.
  std::uint64_t id = 0;
  // Runs from the last id byte down to the first, so bytes 01 02 ... 08 give 0x0807060504030201.
  // Without the cast, a byte from 0x80 up could be sign-extended and spoil the higher bits.
  for (int i = 7; i >= 0; --i) id = (id << 8) | static_cast<unsigned char>((*decoded)[2 + i]);
  char expected_hex[17];
  std::snprintf(expected_hex, sizeof expected_hex, "%016llX", static_cast<unsigned long long>(id));
  EXPECT_EQ(id_hex, expected_hex);
}

TEST(AppManifest, TakesTheTableOverAndDecodesTheWindowIcon) {
  const testing::FixtureTable fixture({{"/index.html", "page"}}, {"'sha256-A'"});
  const auto manifest = build_app_manifest(fixture.table());
  // Equal pointers, not just equal contents: the manifest must refer to the fixture's own file
  // list, so the fixture has to outlive it.
  EXPECT_EQ(manifest.assets.files.data(), fixture.table().files.data());
  EXPECT_EQ(manifest.assets.files.size(), 1u);
  EXPECT_EQ(manifest.assets.script_hashes.size(), 1u);
  ASSERT_TRUE(manifest.default_window_icon);
  EXPECT_EQ(manifest.default_window_icon->width, 128u);
  EXPECT_EQ(manifest.default_window_icon->height, 128u);
  // Four bytes a pixel with no row padding: 128 * 128 * 4 = 65536.
  EXPECT_EQ(manifest.default_window_icon->rgba.size(), 128u * 128u * 4u);
}

TEST(SemVer, ParsesOnlySemanticVersions) {
  EXPECT_EQ(parse_semver("0.5.1"), (SemVer{0, 5, 1, "", ""}));
  EXPECT_EQ(parse_semver("10.20.30-rc.1+build.5"), (SemVer{10, 20, 30, "rc.1", "build.5"}));
  // "0a" may lead with 0 because it holds a letter; the purely numeric "01" is refused below.
  EXPECT_EQ(parse_semver("1.0.0-0a.x-y"), (SemVer{1, 0, 0, "0a.x-y", ""}));
  EXPECT_EQ(parse_semver("1.0.0+001"), (SemVer{1, 0, 0, "", "001"})) << "build identifiers may lead with 0";
  // The last text has 20 digits and is above the largest 64-bit number, so overflow must be
  // refused, not wrapped.
  for (const char* bad : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.03", "1.2.3-", "1.2.3-01", "1.2.3-a..b",
                          "1.2.3+", "1.2.3-a_b", "-1.2.3", "1.2.x", " 1.2.3", "1.2.3 ", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(parse_semver(bad)) << bad;
  }
}

}  // namespace
}  // namespace manifest

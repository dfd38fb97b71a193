#include "manifest/app_manifest.hpp"

#include "manifest/deployment_config.hpp"
#include "manifest/embedded_icons.hpp"

namespace manifest {

// The page's own origin, as the shell serves it.
constexpr const char* PAGE_ORIGIN = "app://localhost";

static_assert(deployment::OBJECT_STORAGE_DOMAINS.size() == 2, "the capability names two object storage domains");

AppManifest build_app_manifest(AssetTable assets) {
  AppManifest manifest;
  AppConfig& config = manifest.config;
  config.windows.push_back(WindowSettings{});
  manifest.content_security_policy =
      policy_with_origins(production_content_security_policy(), deployment::LOOPBACK_ORIGINS);
  config.bundle.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                         "icons/icon.ico"};

  manifest.plugins["deep-link"] = {{"desktop", {{"schemes", {"brindlemoor"}}}}};
  manifest.plugins["updater"] = {{"endpoints", {std::string(deployment::UPDATER_ENDPOINT)}},
                                 {"pubkey", std::string(deployment::UPDATER_PUBKEY)}};

  manifest.assets = assets;

  // A picture that is missing or does not decode leaves the window without an icon.
  manifest.default_window_icon = decode_png(window_icon_png(), MAX_WINDOW_ICON_SIDE, MAX_WINDOW_ICON_SIDE);

  manifest.identity.name = config.product_name;
  // The version text is a constant that parses; a failure here is a fault of the program.
  manifest.identity.version = parse_semver(config.version).value();
  manifest.identity.authors = {"brindlemoor"};
  manifest.identity.description = "Brindlemoor desktop companion app";
  manifest.identity.package_name = "brindlemoor-desktop";

  manifest.capability = resolve_capability(
      CapabilityDomains{std::string(deployment::SERVICE_DOMAIN), std::string(deployment::HOSTING_DOMAIN),
                        std::string(deployment::CLOUD_STORAGE_DOMAIN),
                        std::string(deployment::OBJECT_STORAGE_DOMAINS[0]),
                        std::string(deployment::OBJECT_STORAGE_DOMAINS[1]), std::string(deployment::CDN_DOMAIN)},
      PAGE_ORIGIN);
  return manifest;
}

}  // namespace manifest

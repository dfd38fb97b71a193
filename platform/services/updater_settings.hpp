#pragma once
// Where the updater looks for updates and which key it trusts: the manifest's "updater"
// settings. A build made for the tests (BRINDLEMOOR_TEST_OVERRIDES) also lets a driven run
// (--automation) name an update server and key of its own in the environment, so that a
// test can offer builds it signed for the run; the program as shipped has no such path.
#include <string>
#include <vector>

#include "manifest/app_manifest.hpp"

namespace platform {

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string pubkey;  // Base64 of the minisign public-key file
};

// `args` is the process's command line, program path first.
UpdaterSettings updater_settings(const manifest::PluginSettings& plugins, const std::vector<std::string>& args);

}  // namespace platform

/*
 * Collects the updater's endpoints and public key from the manifest's plugin settings. Missing or
 * wrongly typed values are left out without an error, so the result may be empty, and the updater
 * then reports that when it is used.
 */
#include "platform/services/updater_settings.hpp"

#include <algorithm>
#include <cstdlib>

#ifndef BRINDLEMOOR_TEST_OVERRIDES
#error "the build says whether it is made for the tests (BRINDLEMOOR_TEST_OVERRIDES 0 or 1)"
#endif

namespace platform {

UpdaterSettings updater_settings(const manifest::PluginSettings& plugins, const std::vector<std::string>& args) {
  UpdaterSettings settings;
  if (auto it = plugins.find("updater"); it != plugins.end() && it->second.is_object()) {
    for (const auto& endpoint : it->second.value("endpoints", nlohmann::json::array())) {
      if (endpoint.is_string()) settings.endpoints.push_back(endpoint.get<std::string>());
    }
    if (auto key = it->second.find("pubkey"); key != it->second.end() && key->is_string()) {
      settings.pubkey = key->get<std::string>();
    }
  }
#if BRINDLEMOOR_TEST_OVERRIDES
  // The environment values replace the manifest's, each on its own: a given endpoint becomes the
  // whole list, while an unset key variable leaves the configured key.
  if (std::find(args.begin(), args.end(), "--automation") != args.end()) {
    if (const char* endpoint = std::getenv("BRINDLEMOOR_TEST_UPDATER_ENDPOINT")) settings.endpoints = {endpoint};
    if (const char* key = std::getenv("BRINDLEMOOR_TEST_UPDATER_PUBKEY")) settings.pubkey = key;
  }
#else
  (void)args;
#endif
  return settings;
}

}  // namespace platform

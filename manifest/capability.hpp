#pragma once
// Which service commands the page may call, from which window and origin, and on which
// addresses.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "manifest/url_scope.hpp"

namespace manifest {

using CommandScope = std::vector<UrlPattern>;

struct AllowedCommand {
  std::vector<std::string> window_patterns;  // glob patterns on the calling window's label
  std::string origin;                        // the only origin admitted
  std::optional<CommandScope> scope;
};

struct ServiceCommandGrants {
  // Scopes of every entry that allowed the call, then the service's global scope.
  std::vector<const CommandScope*> scopes;
  const CommandScope* global = nullptr;
  bool allows_address(std::string_view address) const;
};

struct ResolvedCapability {
  // Keyed by the full name "plugin:" + service + "|" + command.
  std::map<std::string, std::vector<AllowedCommand>, std::less<>> commands;
  std::map<std::string, CommandScope, std::less<>> global_scopes;  // by service

  // The check of one call; nothing when the call is refused.
  std::optional<ServiceCommandGrants> check(std::string_view command, std::string_view window_label,
                                            std::string_view origin) const;
};

struct CapabilityDomains {
  std::string service_host;
  std::string hosting, cloud_storage, object_storage_a, object_storage_b, cdn;
};

// The program's capability: its 137 commands for the window "main" and the page's origin.
ResolvedCapability resolve_capability(const CapabilityDomains& domains, const std::string& page_origin);

// "*" matches any run of characters, "?" any one.
bool glob_matches(std::string_view pattern, std::string_view text);

}  // namespace manifest

#pragma once
// The page's content security policy, and the two ways the program widens it: a loopback
// deployment's own origins, and the hashes of the scripts the page may run.
#include <span>
#include <string>
#include <string_view>

namespace manifest {

// The policy of a production build, byte for byte.
std::string_view production_content_security_policy();

// `policy` with `origins` appended to connect-src, img-src and media-src; every other
// directive stays as it is.
std::string policy_with_origins(std::string_view policy, std::span<const std::string_view> origins);

// `policy` with 'self' and then `sources` added to script-src (each once; a policy
// without script-src gains one at its end); every other directive stays as it is.
std::string policy_with_script_sources(std::string_view policy, std::span<const std::string_view> sources);

}  // namespace manifest

#pragma once
// The update service's manifest, a JSON object:
//   {"version": "0.5.2", "notes": "...", "pub_date": "2026-12-01T00:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://...", "signature": "<Base64>"}}}
// "signature" is the Base64 of the build's minisign signature file. Only "version" and
// the entry of this computer's platform are required; an answer of 204 means "current".
#include <optional>
#include <string>
#include <string_view>

#include "manifest/semver.hpp"
#include "platform/result.hpp"

namespace platform {

struct UpdateOffer {
  std::string version;
  std::string notes;
  std::string pub_date;
  std::string url;
  std::string signature;  // the signature file's Base64, as given; empty when unsigned
};

// This computer's platform key, such as "linux-x86_64".
std::string update_platform();

// Nothing when the offered version is not newer than `current`.
Result<std::optional<UpdateOffer>> read_update_manifest(std::string_view json, const manifest::SemVer& current,
                                                        const std::string& platform);

}  // namespace platform

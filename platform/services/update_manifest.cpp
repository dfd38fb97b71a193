/*
 * Turns the update service's JSON into an UpdateOffer for one platform, or into nothing when there
 * is no newer version. read_update_manifest works in stages, and the version decides first: the
 * remaining fields are looked at only once the offered version proves newer than the current one.
 * Failures are returned as error texts, since the parser is called with exceptions turned off.
 */
#include "platform/services/update_manifest.hpp"

#include <sys/utsname.h>

#include <nlohmann/json.hpp>

#include "platform/services/update_version.hpp"

namespace platform {
namespace {

Error invalid(const std::string& why) { return failure("the update manifest is not valid: " + why); }

// A null counts as missing, so an optional field gives an empty string for both. A value of
// another type is an error even when optional: "notes": 5 refuses the manifest.
Result<std::string> text_field(const nlohmann::json& object, const char* key, bool required) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) {
    if (required) return invalid(std::string("\"") + key + "\" is missing");
    return std::string();
  }
  if (!it->is_string()) return invalid(std::string("\"") + key + "\" is not a text");
  return it->get<std::string>();
}

}  // namespace

std::string update_platform() {
  utsname name{};
  // If uname fails the key becomes "linux-unknown".
  const std::string machine = ::uname(&name) == 0 ? name.machine : "unknown";
  return "linux-" + machine;
}

Result<std::optional<UpdateOffer>> read_update_manifest(std::string_view json, const manifest::SemVer& current,
                                                        const std::string& platform) {
  const auto parsed = nlohmann::json::parse(json, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return invalid("not a JSON object");
  auto version = text_field(parsed, "version", true);
  if (!version) return version.error();
  const auto offered = manifest::parse_semver(*version);
  if (!offered) return invalid("\"" + *version + "\" is not a semantic version");
  // With 0.5.2 running, an offered 0.5.2 or 0.5.2-rc.1 ends here without an error, even if the
  // manifest's other fields are malformed.
  if (compare_versions(*offered, current) <= 0) return std::optional<UpdateOffer>();

  UpdateOffer offer;
  offer.version = *version;
  auto notes = text_field(parsed, "notes", false);
  auto date = text_field(parsed, "pub_date", false);
  if (!notes) return notes.error();
  if (!date) return date.error();
  offer.notes = std::move(*notes);
  offer.pub_date = std::move(*date);
  auto platforms = parsed.find("platforms");
  if (platforms == parsed.end() || !platforms->is_object()) return invalid("\"platforms\" is missing");
  auto entry = platforms->find(platform);
  if (entry == platforms->end() || !entry->is_object()) return failure("the update offers no build for " + platform);
  // The url is only read as text here; update_get checks the address before it fetches.
  auto url = text_field(*entry, "url", true);
  auto signature = text_field(*entry, "signature", false);
  if (!url) return url.error();
  if (!signature) return signature.error();
  offer.url = std::move(*url);
  offer.signature = std::move(*signature);
  return std::optional<UpdateOffer>(std::move(offer));
}

}  // namespace platform

#include "manifest/app_manifest.hpp"

#include <charconv>

#include "manifest/deployment_config.hpp"
#include "manifest/embedded_icons.hpp"

namespace manifest {
namespace {

// The window icon is at most this large on every desktop the program runs on.
constexpr std::uint32_t MAX_WINDOW_ICON_SIDE = 1024;

bool parse_number(std::string_view text, std::uint64_t& out) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

bool valid_identifiers(std::string_view text) {
  if (text.empty()) return false;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto end = text.find('.', start);
    auto part = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part.empty()) return false;
    for (char c : part) {
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-')) return false;
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return true;
}

}  // namespace

std::optional<SemVer> parse_semver(std::string_view text) {
  SemVer v;
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    v.build = std::string(text.substr(plus + 1));
    if (!valid_identifiers(v.build)) return std::nullopt;
    text = text.substr(0, plus);
  }
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    v.pre_release = std::string(text.substr(dash + 1));
    if (!valid_identifiers(v.pre_release)) return std::nullopt;
    text = text.substr(0, dash);
  }
  const auto first = text.find('.');
  const auto second = first == std::string_view::npos ? first : text.find('.', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  if (!parse_number(text.substr(0, first), v.major) || !parse_number(text.substr(first + 1, second - first - 1), v.minor) ||
      !parse_number(text.substr(second + 1), v.patch)) {
    return std::nullopt;
  }
  return v;
}

const std::string& production_content_security_policy() {
  static const std::string policy =
      "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob: https:; "
      "media-src 'self' blob: https:; font-src 'self'; connect-src 'self' ipc: http://ipc.localhost https: wss:; "
      "frame-src 'none'; object-src 'none'";
  return policy;
}

std::string policy_with_origins(const std::string& policy, const std::vector<std::string>& origins) {
  if (origins.empty()) return policy;
  std::string out;
  std::size_t start = 0;
  while (start < policy.size()) {
    std::size_t end = policy.find("; ", start);
    std::string directive = policy.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const bool widen = directive.starts_with("connect-src ") || directive.starts_with("img-src ") ||
                       directive.starts_with("media-src ");
    if (widen) {
      for (const auto& origin : origins) directive += " " + origin;
    }
    if (!out.empty()) out += "; ";
    out += directive;
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return out;
}

AppManifest build_app_manifest(AssetTable assets) {
  AppManifest m;
  m.config.windows.push_back(WindowSettings{});
  m.config.content_security_policy = production_content_security_policy();
  m.config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                           "icons/icon.ico"};
  m.content_security_policy = policy_with_origins(m.config.content_security_policy, deployment::loopback_origins());

  m.plugins["deep-link"] = {{"desktop", {{"schemes", {"brindlemoor"}}}}};
  m.plugins["updater"] = {{"endpoints", {std::string(deployment::UPDATER_ENDPOINT)}},
                          {"pubkey", std::string(deployment::UPDATER_PUBKEY)}};

  m.assets = assets;
  m.default_window_icon = decode_png(window_icon_png(), MAX_WINDOW_ICON_SIDE, MAX_WINDOW_ICON_SIDE);

  m.identity.name = m.config.product_name;
  m.identity.version = parse_semver(m.config.version).value_or(SemVer{});
  m.identity.authors = {"The Brindlemoor team"};
  m.identity.description = "Brindlemoor desktop companion app";
  m.identity.package_name = "brindlemoor-desktop";

  m.capability = resolve_capability(
      CapabilityDomains{std::string(deployment::SERVICE_HOST), std::string(deployment::HOSTING_DOMAIN),
                        std::string(deployment::CLOUD_STORAGE_DOMAIN), std::string(deployment::OBJECT_STORAGE_DOMAIN_A),
                        std::string(deployment::OBJECT_STORAGE_DOMAIN_B), std::string(deployment::CDN_DOMAIN)},
      "app://localhost");
  return m;
}

}  // namespace manifest

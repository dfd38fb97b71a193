/*
 * Decides what happens to an address the page wants opened, and leaves the actual start to an
 * OpenerLauncher. An address must first pass the page's grants and then parse. Addresses with a
 * settings scheme of another system branch off to a list of local programs or an error; the rest
 * go to the default handler. The desktop's name only changes the order in which the programs are
 * tried.
 */
#include "platform/services/opener.hpp"

#include <cstdlib>

#include "manifest/url_scope.hpp"

namespace platform {
namespace {

// The microphone pages that the web UI opens on the other systems.
bool is_microphone_page(const manifest::ParsedAddress& address) {
  // The whole opaque part must match, so another settings page under the same scheme gives false
  // and ends in the error of open_url().
  if (address.scheme == "ms-settings") return address.opaque == "privacy-microphone";
  if (address.scheme == "x-apple.systempreferences") {
    return address.opaque == "com.apple.preference.security?Privacy_Microphone";
  }
  return false;
}

bool is_settings_scheme(const manifest::ParsedAddress& address) {
  return address.scheme == "ms-settings" || address.scheme == "x-apple.systempreferences";
}

// The desktops' sound settings, where the microphone is chosen and its level set.
std::vector<std::vector<std::string>> microphone_settings(std::string_view desktop) {
  std::vector<std::vector<std::string>> gnome = {{"gnome-control-center", "sound"}};
  std::vector<std::vector<std::string>> kde = {{"systemsettings", "kcm_pulseaudio"},
                                               {"systemsettings5", "kcm_pulseaudio"}};
  // A search within the text, since the variable can hold several names separated by colons. "KDE"
  // gives systemsettings, systemsettings5, gnome-control-center, pavucontrol; "ubuntu:GNOME" puts
  // gnome-control-center first.
  const bool on_kde = desktop.find("KDE") != std::string_view::npos;
  auto order = on_kde ? kde : gnome;
  // The other desktop's programs stay in the list as a fallback, for sessions where they are
  // installed but the expected ones are not.
  for (auto& other : on_kde ? gnome : kde) order.push_back(std::move(other));
  // The sound mixer of PulseAudio and PipeWire, on its input devices tab.
  order.push_back({"pavucontrol", "--tab=4"});
  return order;
}

class OpenerService final : public Service {
 public:
  explicit OpenerService(std::unique_ptr<OpenerLauncher> launcher) : launcher_(std::move(launcher)) {}
  std::string_view name() const override { return "opener"; }


  std::vector<Command> commands() override {
    return {{"plugin:opener|open_url", Arguments::json({{"url", ValueType::string()}}), Thread::main(),
             answer_with([this](const Call& call) -> Result<nlohmann::json> {
               // Null when the variable is unset, and a string_view cannot be made from null; the
               // empty text then selects the GNOME order.
               const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
               return answer_of(open_url(call.args.get<std::string>("url"), call.grants, *launcher_,
                                         desktop != nullptr ? desktop : ""));
             })}};
  }

 private:
  std::unique_ptr<OpenerLauncher> launcher_;
};

}  // namespace

Result<void> open_url(const std::string& address, const manifest::ServiceCommandGrants& grants,
                      OpenerLauncher& launcher, std::string_view desktop) {
  // The grants see the address exactly as the page sent it, before any parsing, so settings
  // addresses need a grant too.
  if (!grants.allows_address(address)) return failure("Not allowed to open url " + address);
  auto parsed = manifest::parse_address(address);
  if (!parsed) return failure("Not allowed to open url " + address);
  if (is_settings_scheme(*parsed)) {
    // Another system's settings page is never handed to a handler of this desktop.
    if (is_microphone_page(*parsed)) {
      for (const auto& argv : microphone_settings(desktop)) {
        // The first installed program settles the answer: if its start fails, that error is
        // returned and no later program is tried.
        if (launcher.has_program(argv.front())) return launcher.spawn(argv);
      }
    }
    return failure("No settings page for " + address + " on this desktop");
  }
  return launcher.open_default(address);
}

std::unique_ptr<Service> make_opener_service(std::unique_ptr<OpenerLauncher> launcher) {
  return std::make_unique<OpenerService>(std::move(launcher));
}

}  // namespace platform

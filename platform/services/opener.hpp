#pragma once
// The service "opener": hands an address to the desktop. Web, mail and telephone links
// go to the user's default handler for their scheme; the microphone settings page of
// the other systems becomes this desktop's own sound settings.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "manifest/capability.hpp"
#include "platform/builder.hpp"

namespace platform {

// The desktop's side, so the rules above are tested without starting anything.
class OpenerLauncher {
 public:
  virtual ~OpenerLauncher() = default;
  // Opens the address with the default handler of its scheme.
  virtual Result<void> open_default(const std::string& address) = 0;
  // Whether a program of this name is on the search path.
  virtual bool has_program(const std::string& name) = 0;
  // Starts a program with exactly these arguments, with no shell in between.
  virtual Result<void> spawn(const std::vector<std::string>& argv) = 0;
};

// The desktop's default handlers (GIO) and program start (GLib's spawn).
std::unique_ptr<OpenerLauncher> make_desktop_launcher();

// `desktop` is the session's desktop names ($XDG_CURRENT_DESKTOP), which decide which
// settings program is tried first.
Result<void> open_url(const std::string& address, const manifest::ServiceCommandGrants& grants,
                      OpenerLauncher& launcher, std::string_view desktop);

std::unique_ptr<Service> make_opener_service(std::unique_ptr<OpenerLauncher> launcher = make_desktop_launcher());

}  // namespace platform

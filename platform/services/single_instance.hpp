#pragma once
// One running copy per user. The first copy holds a lock and listens on a socket in the
// user's runtime folder; a later copy hands its working directory and arguments over
// that socket and ends with exit code 0 before anything else of it starts.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/builder.hpp"

namespace platform {

// `token` is what the desktop gave the later start to bring a window forward with.
using SecondInstanceCallback = std::function<void(App& app, const std::vector<std::string>& args,
                                                  const std::string& cwd, const ActivationToken& token)>;

std::unique_ptr<Service> make_single_instance_service(SecondInstanceCallback callback);

// The hand-over message: working directory, then each argument, each as a 32-bit length
// and its bytes, after a 32-bit count; then the activation token's two texts in the same
// form (a message that ends after the arguments carries none). Bounded so a stray peer
// cannot make us hold much.
inline constexpr std::size_t MAX_HANDOVER_BYTES = 1 << 20;
inline constexpr std::size_t MAX_HANDOVER_ARGS = 4096;
struct HandOver {
  std::string cwd;
  std::vector<std::string> args;
  ActivationToken token;
};
std::string encode_handover(const HandOver& hand_over);
bool decode_handover(std::string_view message, HandOver& out);

// The activation token this start was given: $XDG_ACTIVATION_TOKEN and $DESKTOP_STARTUP_ID.
ActivationToken activation_token_from_environment();

// $XDG_RUNTIME_DIR when it is ours and private, else the folder "runtime" of the program's
// own in the user's cache folder, made private to the user; a folder that is not a real
// folder of this user's, or that others may enter, is refused.
Result<std::filesystem::path> private_runtime_dir(std::string_view identifier);

}  // namespace platform

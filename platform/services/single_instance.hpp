#pragma once
// One running copy per user. The first copy holds a lock and listens on a socket in the
// user's runtime folder; a later copy hands its working directory and arguments over
// that socket and ends with exit code 0 before anything else of it starts.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/builder.hpp"

namespace platform {

using SecondInstanceCallback =
    std::function<void(App& app, const std::vector<std::string>& args, const std::string& cwd)>;

std::unique_ptr<Service> make_single_instance_service(SecondInstanceCallback callback);

// The hand-over message: working directory, then each argument, each as a 32-bit length
// and its bytes, after a 32-bit count. Bounded so a stray peer cannot make us hold much.
inline constexpr std::size_t MAX_HANDOVER_BYTES = 1 << 20;
inline constexpr std::size_t MAX_HANDOVER_ARGS = 4096;
std::string encode_handover(const std::string& cwd, const std::vector<std::string>& args);
bool decode_handover(std::string_view message, std::string& cwd, std::vector<std::string>& args);

// $XDG_RUNTIME_DIR when it is ours and private, else a private folder of ours under /tmp.
Result<std::filesystem::path> private_runtime_dir();

}  // namespace platform

#pragma once
// The service "process": `exit` ends the program with a code; `restart` ends the run
// loop with the restart code and then replaces the process with a fresh start of the
// program file, keeping the process id. Everything the old
// image held (the single-instance lock among it) is closed by the replacement, so the
// new start takes the lock as any first copy would.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/builder.hpp"

namespace platform {

// The arguments a restart starts the program with: its own, except "--hidden". A restart
// is asked for by the member (after an update, say) and brings the window back, even in a
// run that was started hidden at login.
std::vector<std::string> restart_arguments(const std::vector<std::string>& args);

// Replaces the process with `program` run with `args` (args[0] included). Returns only
// when that fails.
Error exec_in_place(const std::filesystem::path& program, const std::vector<std::string>& args);

std::unique_ptr<Service> make_process_service();

}  // namespace platform

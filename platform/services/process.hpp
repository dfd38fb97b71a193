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

enum class AfterUpdate { No, Yes };

// The arguments a restart starts the program with: its own, except "--hidden" and any
// link of `link_schemes`. A restart is asked for by the member (after an update, say) and
// brings the window back, even in a run that was started hidden at login. The link a run
// was started with has been followed already (a sign-in link's code is spent): the new
// start must not follow it again. After an update the new build starts as a member
// starts it: without "--automation", so no driver controls a build it did not start.
std::vector<std::string> restart_arguments(const std::vector<std::string>& args,
                                           const std::vector<std::string>& link_schemes, AfterUpdate after_update);

// Told by the updater once it has put a new build in place of the program file.
void note_program_replaced();

// Replaces the process with `program` run with `args` (args[0] included). Returns only
// when that fails.
Error exec_in_place(const std::filesystem::path& program, const std::vector<std::string>& args);

std::unique_ptr<Service> make_process_service();

}  // namespace platform

#pragma once
// What `run` hands to the shell: the twelve services in the order they start, with
// their settings, then the program's commands, window-event handler and setup step.
#include "platform/builder.hpp"

namespace brindlemoor {

platform::Builder assemble();

}  // namespace brindlemoor

#pragma once
// The one way onto the main thread: worker threads of the services hand results back
// through this and nothing else.
#include <functional>

namespace platform {

void post_to_main(std::function<void()> task);

}  // namespace platform

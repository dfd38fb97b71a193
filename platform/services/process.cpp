/*
 * Answers two page commands that end the run and, for a restart, swaps the process image for a
 * fresh one. The path, arguments and link schemes a restart needs are gathered in start(). Both
 * commands only ask the app to exit; the swap itself happens in the run-event handler, when
 * RunExit arrives carrying RESTART_EXIT_CODE. There restart_arguments() filters the saved
 * arguments and exec_in_place() runs the program. A process-wide flag, set through
 * note_program_replaced(), tells that filter whether an update came first.
 */
#include "platform/services/process.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include <linux/close_range.h>
#include <sys/syscall.h>

#include "platform/desktop_entry.hpp"
#include "platform/events.hpp"
#include "platform/services/deep_link.hpp"
#include "platform/services/service_args.hpp"

namespace platform {
namespace {

// Every descriptor the old image opened without close-on-exec (the toolkit's, the web
// engine's) would otherwise live on in the new one.
void close_descriptors_on_exec() {
#ifdef SYS_close_range
  // Marks instead of closing, so the descriptors stay usable until the exec succeeds. The range
  // starts at 3 to keep stdin, stdout and stderr open in the new image. Where the kernel refuses
  // the call, the walk over /proc below does the same work.
  if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
#endif
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return;
  const int own = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    // Skips "." and "..", which are not numbers, the standard streams, and the descriptor this
    // walk itself reads from, which closedir() ends.
    if (end == entry->d_name || *end != '\0' || fd < 3 || fd == own) continue;
    const int flags = ::fcntl(static_cast<int>(fd), F_GETFD);
    if (flags >= 0) ::fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
  }
  ::closedir(dir);
}

// Atomic, so the setter and the exit handler need not share a thread.
std::atomic<bool> program_replaced{false};

// A missing or null code means 0; a fraction such as 1.5 or a string is refused, and the caller
// then rejects the call without exiting.
Result<int> exit_code(const InvokeRequest& call) {
  const ServiceArgs args(call, "exit");
  auto it = args.all().find("code");
  if (it == args.all().end() || it->is_null()) return 0;
  if (!it->is_number_integer() || it->get<std::int64_t>() < std::numeric_limits<std::int32_t>::min() ||
      it->get<std::int64_t>() > std::numeric_limits<std::int32_t>::max()) {
    return args.invalid("code", "expected a whole number from -2147483648 to 2147483647");
  }
  return static_cast<int>(it->get<std::int64_t>());
}

class ProcessService final : public Service {
 public:
  std::string_view name() const override { return "process"; }

  Result<void> start(ServiceHost& host) override {
    App& app = host.app();
    // Taken now: once an update has replaced the program file, /proc/self/exe names the
    // old, deleted one, and the restart must start the file at this path.
    if (auto program = current_executable()) program_ = *program;
    args_ = app.args();
    // Without a deep-link service the scheme list stays empty.
    if (const auto* links = dynamic_cast<const DeepLinkService*>(app.service("deep-link"))) {
      link_schemes_ = links->schemes();
    }
    host.register_command("plugin:process|exit", [](App& app, const InvokeRequest& call, const Responder& r) {
      auto code = exit_code(call);
      if (!code) {
        r->reject(code.error().message);
        return true;
      }
      r->resolve(nullptr);
      app.exit(*code);
      return true;
    });
    host.register_command("plugin:process|restart", [this](App& app, const InvokeRequest&, const Responder& r) {
      // Checked before exiting, so a restart that cannot work leaves the program running.
      if (program_.empty()) {
        r->reject("cannot restart: the program's path is unknown");
        return true;
      }
      r->resolve(nullptr);
      app.exit(RESTART_EXIT_CODE);
      return true;
    });
    // The last run event: the loop has ended and the other services have seen the exit.
    host.on_run_event([this](const RunEvent& event) {
      const auto* exit = std::get_if<RunExit>(&event);
      if (exit == nullptr || exit->code != RESTART_EXIT_CODE || program_.empty()) return;
      const auto after_update = program_replaced.load() ? AfterUpdate::Yes : AfterUpdate::No;
      // On success this never returns, so what follows is the failure path only.
      const Error failed = exec_in_place(program_, restart_arguments(args_, link_schemes_, after_update));
      std::fprintf(stderr, "cannot restart %s: %s\n", program_.c_str(), failed.message.c_str());
      std::fflush(stderr);
      // Ends at once with 1, running no exit handlers or static destructors.
      _exit(1);
    });
    return success();
  }

 private:
  std::filesystem::path program_;
  std::vector<std::string> args_;
  std::vector<std::string> link_schemes_;
};

}  // namespace

std::vector<std::string> restart_arguments(const std::vector<std::string>& args,
                                           const std::vector<std::string>& link_schemes, AfterUpdate after_update) {
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Each argument is tested alone, paired with args[0], so one link does not cause its
    // neighbours to be dropped.
    const bool link = i > 0 && link_from_arguments({args[0], args[i]}, link_schemes).has_value();
    const bool dropped =
        link || args[i] == "--hidden" || (after_update == AfterUpdate::Yes && args[i] == "--automation");
    // The program name stays whatever it says. With {"app", "--hidden", "--automation", "x"} and x
    // no link, an update leaves {"app", "x"}; without one "--automation" stays too.
    if (i == 0 || !dropped) kept.push_back(args[i]);
  }
  return kept;
}

void note_program_replaced() { program_replaced.store(true); }

Error exec_in_place(const std::filesystem::path& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // Must outlive the execv() call, as argv may point into it.
  std::string first = program.string();
  argv.push_back(args.empty() ? first.data() : const_cast<char*>(args[0].c_str()));
  for (std::size_t i = 1; i < args.size(); ++i) argv.push_back(const_cast<char*>(args[i].c_str()));
  // execv() finds the end of the list by this null pointer.
  argv.push_back(nullptr);
  // Buffered output lives in the old image's memory and would be lost with it.
  std::fflush(stdout);
  std::fflush(stderr);
  close_descriptors_on_exec();
  ::execv(program.c_str(), argv.data());
  return failure(std::strerror(errno));
}

std::unique_ptr<Service> make_process_service() { return std::make_unique<ProcessService>(); }

}  // namespace platform

/*
 * Starts the program at login by writing, deleting and inspecting one desktop entry in the user's
 * autostart folder. The service copies the identifier and product name from the manifest in
 * start(), so that has to run before a command is handled; a command then builds a short-lived
 * Autostart for the folder of that moment. The file on disk is the only record of the setting, so
 * a change the desktop makes to it shows at the next is_enabled.
 */
#include "platform/services/autostart.hpp"

#include <system_error>

#include "platform/desktop_entry.hpp"
#include "platform/file_write.hpp"
#include "platform/paths.hpp"

namespace platform {
namespace {

// The size limit handed to read_file, 65536 bytes; the entry written here is only a few lines
// long.
constexpr std::size_t MAX_ENTRY_BYTES = 64 * 1024;

// Carriage returns go too, so an entry with CRLF line ends still matches. The result is a view
// into the caller's text.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

}  // namespace

// Both values pass through the desktop entry helpers first, and a failure of either is returned
// before any text is built. The option stands outside the quoted program, which makes it an
// argument of its own.
Result<std::string> autostart_entry(const std::string& program, const std::string& name) {
  auto exec = quote_exec_argument(program);
  if (!exec) return exec.error();
  auto shown_name = entry_value(name, EntryText::Utf8);
  if (!shown_name) return shown_name.error();
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" + *shown_name + "\n"
         "Exec=" + *exec + " --hidden\n"
         "Terminal=false\n"
         "NoDisplay=true\n"
         "X-GNOME-Autostart-enabled=true\n";
}

// An entry counts as enabled unless a key says otherwise. For "[Desktop Entry]\nHidden = true" the
// first line selects the group, the second splits at '=' into "Hidden" and "true" after trimming,
// and the answer is false.
bool autostart_entry_enabled(std::string_view text) {
  bool in_main_group = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = trim(text.substr(0, end));
    // The last line may have no newline: end is then npos, the line took all the rest, and the
    // empty text ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.front() == '[') {
      // Any other group header switches this off again, so a Hidden key in a later group has no
      // effect.
      in_main_group = line == "[Desktop Entry]";
      continue;
    }
    if (!in_main_group) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = trim(line.substr(0, eq));
    const std::string_view value = trim(line.substr(eq + 1));
    if (key == "Hidden" && value == "true") return false;
    if (key == "X-GNOME-Autostart-enabled" && value == "false") return false;
  }
  return true;
}

Autostart::Autostart(std::filesystem::path dir, std::string identifier, std::string name)
    : dir_(std::move(dir)), identifier_(std::move(identifier)), name_(std::move(name)) {}

// The suffix is added as text because replace_extension would cut a dotted identifier: "a.b.c"
// would become "a.b.desktop".
std::filesystem::path Autostart::entry_path() const { return dir_ / (identifier_ + ".desktop"); }

// The text is built before the disk is touched, so a name or path that cannot be written in an
// entry leaves no folder behind. The folder must exist before the file is written into it.
Result<void> Autostart::enable(const std::filesystem::path& program) const {
  auto entry = autostart_entry(program.string(), name_);
  if (!entry) return entry.error();
  if (auto made = create_private_dirs(dir_); !made) return made;
  return write_file_atomically(entry_path(), *entry, FileOf::Member);
}

Result<void> Autostart::disable() const {
  std::error_code ec;
  // A missing file is not an error for remove, so disabling twice succeeds.
  std::filesystem::remove(entry_path(), ec);
  if (ec) return failure("cannot remove " + entry_path().string() + ": " + ec.message());
  return success();
}

Result<bool> Autostart::is_enabled() const {
  std::error_code ec;
  // exists() gives false both for a missing file and for a failed check; ec tells the two apart.
  if (!std::filesystem::exists(entry_path(), ec)) {
    if (ec) return failure("cannot read " + entry_path().string() + ": " + ec.message());
    return false;
  }
  auto text = read_file(entry_path(), MAX_ENTRY_BYTES, FileOf::Member);
  if (!text) return text.error();
  return autostart_entry_enabled(*text);
}

namespace {

class AutostartService final : public Service {
 public:
  std::string_view name() const override { return "autostart"; }

  Result<void> start(ServiceHost& host) override {
    const auto& config = host.app().manifest().config;
    identifier_ = config.identifier;
    name_ = config.product_name;
    return success();
  }

  std::vector<Command> commands() override {
    const auto command = [](const char* name, Handler handler) {
      return Command{std::string("plugin:autostart|") + name, Arguments::none(), Thread::main(), std::move(handler)};
    };
    // The handlers hold a plain pointer to this service, which therefore has to outlive the
    // commands. Enabling asks for the executable's path each time, so enabling again after the
    // program has moved rewrites the entry.
    return {
        command("enable", answer_with([this](const Call&) -> Result<nlohmann::json> {
          auto autostart = current();
          if (!autostart) return autostart.error();
          auto program = current_executable();
          if (!program) return program.error();
          return answer_of(autostart->enable(*program));
        })),
        command("disable", answer_with([this](const Call&) -> Result<nlohmann::json> {
          auto autostart = current();
          if (!autostart) return autostart.error();
          return answer_of(autostart->disable());
        })),
        command("is_enabled", answer_with([this](const Call&) -> Result<nlohmann::json> {
          auto autostart = current();
          if (!autostart) return autostart.error();
          auto enabled = autostart->is_enabled();
          if (!enabled) return enabled.error();
          return *enabled;
        })),
    };
  }

 private:
  // The folder is looked up on every call, as the user's configuration folder decides it.
  Result<Autostart> current() const {
    auto config = config_home();
    if (!config) return config.error();
    return Autostart(*config / "autostart", identifier_, name_);
  }

  std::string identifier_;
  std::string name_;
};

}  // namespace

std::unique_ptr<Service> make_autostart_service() { return std::make_unique<AutostartService>(); }

}  // namespace platform

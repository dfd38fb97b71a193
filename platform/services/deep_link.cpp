/*
 * Brings links of the manifest's schemes to the pages. start() reads the schemes and checks the
 * program's own arguments for a link; later argument lists come through handle_cli_arguments,
 * which applies the same check, replaces the current link and emits an event. Both compare against
 * the scheme list, so start() has to run first. register_scheme does not use that state: it takes
 * the scheme as given and updates two files, the handler's desktop entry and the user's
 * mimeapps.list.
 */
#include "platform/services/deep_link.hpp"

#include <algorithm>
#include <cctype>

#include "platform/desktop_entry.hpp"
#include "platform/file_write.hpp"
#include "platform/paths.hpp"

namespace platform {
namespace {

// The longest argument still taken as a link, 65536 bytes.
constexpr std::size_t MAX_LINK_BYTES = 64 * 1024;
// The read limit of 1048576 bytes, used for mimeapps.list and for the handler entry alike.
constexpr std::size_t MAX_MIMEAPPS_BYTES = 1 << 20;

// The lambda takes unsigned char because std::tolower is undefined for the negative values a plain
// char can have.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The scheme of an absolute address (ALPHA *(ALPHA / DIGIT / "+" / "-" / ".") ":"), or nothing.
std::optional<std::string_view> scheme_of(std::string_view address) {
  // The first colon ends the scheme: "a/b:c" gives nothing because of the '/', and ":x" because
  // the scheme is empty. The returned view points into the caller's text, which must outlive it.
  const auto colon = address.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  if (!std::isalpha(static_cast<unsigned char>(address[0]))) return std::nullopt;
  for (std::size_t i = 1; i < colon; ++i) {
    const unsigned char c = address[i];
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  return address.substr(0, colon);
}

// Refuses spaces, control bytes and DEL anywhere in the text. Bytes from 0x80 up pass, since they
// are compared as unsigned.
bool is_clean_address(std::string_view address) {
  if (address.size() > MAX_LINK_BYTES) return false;
  return std::none_of(address.begin(), address.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

std::string handler_file_name(const std::string& scheme) { return scheme + "-handler.desktop"; }

// Every start registers the scheme again; a file that already says the same is left alone,
// so a normal start writes nothing.
Result<void> write_if_changed(const std::filesystem::path& path, const std::string& text) {
  // A failed read, as when the file does not exist yet, counts as a change and leads to the write.
  auto current = read_file(path, MAX_MIMEAPPS_BYTES, FileOf::Member);
  if (current && *current == text) return success();
  return write_file_atomically(path, text, FileOf::Member);
}

}  // namespace

std::optional<std::string> link_from_arguments(const std::vector<std::string>& args,
                                               const std::vector<std::string>& schemes) {
  // The program path and one candidate, nothing else; a link among further arguments is ignored.
  if (args.size() != 2) return std::nullopt;
  const std::string& candidate = args[1];
  if (!is_clean_address(candidate)) return std::nullopt;
  auto scheme = scheme_of(candidate);
  if (!scheme) return std::nullopt;
  const std::string wanted = lower(*scheme);
  if (std::find(schemes.begin(), schemes.end(), wanted) == schemes.end()) return std::nullopt;
  // Only the scheme changes case. With the scheme "demo" registered, "DEMO:Open/A" becomes
  // "demo:Open/A"; lowering keeps the length, so the rest starts at the same offset.
  return wanted + candidate.substr(scheme->size());
}

// %u is the field code a launcher replaces with one address. It stays outside the quoted program,
// as field codes must not stand inside quotes, and the started program gets the single argument
// link_from_arguments expects.
Result<std::string> scheme_handler_entry(const std::string& program, const std::string& scheme) {
  auto exec = quote_exec_argument(program);
  if (!exec) return exec.error();
  auto mime_types = entry_list({"x-scheme-handler/" + scheme}, EntryText::Ascii);
  if (!mime_types) return mime_types.error();
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Brindlemoor\n"
         "Exec=" + *exec + " %u\n"
         "Terminal=false\n"
         "NoDisplay=true\n"
         "MimeType=" + *mime_types + "\n";
}

Result<void> DeepLinkService::start(ServiceHost& host) {
  App& app = host.app();
  const auto& plugins = app.manifest().plugins;
  if (auto it = plugins.find("deep-link"); it != plugins.end()) {
    const auto& desktop = it->second.value("desktop", nlohmann::json::object());
    for (const auto& scheme : desktop.value("schemes", nlohmann::json::array())) {
      // Stored in lower case because link_from_arguments lowers only the candidate's scheme and
      // compares it with this list as it stands. Entries that are not strings are skipped, and
      // with an empty list no argument counts as a link.
      if (scheme.is_string()) schemes_.push_back(lower(scheme.get<std::string>()));
    }
  }
  current_ = link_from_arguments(app.args(), schemes_);
  return success();
}

std::vector<Command> DeepLinkService::commands() {
  return {{"plugin:deep-link|get_current", Arguments::none(), Thread::main(),
           answer_with([this](const Call&) -> Result<nlohmann::json> {
             // An array with the one link, or null when there is none. Reading does not clear it,
             // so a reloaded page gets the same answer.
             return current_ ? nlohmann::json::array({*current_}) : nlohmann::json(nullptr);
           })}};
}

Result<void> DeepLinkService::register_scheme(const std::string& scheme) {
  auto program = current_executable();
  if (!program) return program.error();
  auto entry = scheme_handler_entry(program->string(), scheme);
  if (!entry) return entry.error();
  auto data = data_home();
  auto config = config_home();
  if (!data || !config) return failure("no data folder for this user");
  const auto apps = *data / "applications";
  // The handler's entry is in place before mimeapps.list is changed to name it, so a failure here
  // leaves the user's defaults untouched.
  if (auto made = create_private_dirs(apps); !made) return made;
  if (auto written = write_if_changed(apps / handler_file_name(scheme), *entry); !written) return written;
  if (auto made = create_private_dirs(*config); !made) return made;
  const auto mimeapps = *config / "mimeapps.list";
  std::string existing;
  std::error_code ec;
  if (std::filesystem::exists(mimeapps, ec)) {
    // Never replace a list we could not read: it holds the user's other choices.
    auto text = read_file(mimeapps, MAX_MIMEAPPS_BYTES, FileOf::Member);
    if (!text) return text.error();
    existing = std::move(*text);
  }
  const std::string wanted = set_default_application(existing, "x-scheme-handler/" + scheme, handler_file_name(scheme));
  // An unchanged list is not rewritten, so repeated registration leaves the file alone.
  if (wanted == existing) return success();
  return write_file_atomically(mimeapps, wanted, FileOf::Member);
}

void DeepLinkService::handle_cli_arguments(App& app, const std::vector<std::string>& args) {
  auto link = link_from_arguments(args, schemes_);
  if (!link) return;
  // Set before the event goes out, so a page that asks for the current link on receiving it gets
  // this one.
  current_ = *link;
  (void)app.emit("deep-link://new-url", nlohmann::json::array({*link}));
}

}  // namespace platform

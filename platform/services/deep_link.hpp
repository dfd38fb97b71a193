#pragma once
// Links of the program's own scheme: the per-user handler registration, the link the
// program was started with, and links handed over by later starts.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/builder.hpp"

namespace platform {

class DeepLinkService final : public Service {
 public:
  std::string_view name() const override { return "deep-link"; }
  Result<void> start(ServiceHost& host) override;
  std::vector<Command> commands() override;

  const std::vector<std::string>& schemes() const { return schemes_; }
  // Makes this program the current user's handler of `scheme`.
  Result<void> register_scheme(const std::string& scheme);
  // Acts only on exactly one argument after the program path that is a link of one of
  // the schemes: it becomes the current link and goes to the pages.
  void handle_cli_arguments(App& app, const std::vector<std::string>& args);
  const std::optional<std::string>& current() const { return current_; }

 private:
  std::vector<std::string> schemes_;
  std::optional<std::string> current_;
};

// The link in `args` (program path first) when it is the only argument and has one of
// the schemes; its scheme is written in lower case as address parsers do.
std::optional<std::string> link_from_arguments(const std::vector<std::string>& args,
                                               const std::vector<std::string>& schemes);

// The handler's desktop entry for the program at `program`.
Result<std::string> scheme_handler_entry(const std::string& program, const std::string& scheme);

}  // namespace platform

/*
 * Runs the save dialog for a page and records the chosen path in a PickedPaths object that other
 * services can share through picked(). The command turns checked JSON into SaveDialogOptions,
 * passes them to the SaveDialog, and answers from its callback, after the handler itself has
 * returned.
 */
#include "platform/services/dialog.hpp"

namespace platform {
namespace {

// Describes the accepted argument shape, which save_options relies on: it converts values without
// checking their types again. A field added there has to be added here as well.
Arguments save_arguments() {
  return Arguments::json({
    {"options",
     ValueType::object({
         {"title", ValueType::string(), Presence::Optional},
         {"defaultPath", ValueType::string(), Presence::Optional},
         {"filters",
          ValueType::array_of(ValueType::object(
              {{"name", ValueType::string()}, {"extensions", ValueType::array_of(ValueType::string())}})),
          Presence::Optional},
         {"canCreateDirectories", ValueType::boolean(), Presence::Optional},
     }),
     Presence::Optional},
  });
}

// Fields left out keep the struct's defaults, so a call without options still names its window and
// allows creating folders.
SaveDialogOptions save_options(const Call& call) {
  SaveDialogOptions options;
  options.window_label = call.window_label;
  const nlohmann::json* o = call.args.find("options");
  if (o == nullptr) return options;
  if (const auto* title = field_of(*o, "title")) options.title = title->get<std::string>();
  if (const auto* path = field_of(*o, "defaultPath")) options.default_path = path->get<std::string>();
  if (const auto* create = field_of(*o, "canCreateDirectories")) options.can_create_directories = create->get<bool>();
  if (const auto* filters = field_of(*o, "filters")) {
    for (const auto& f : *filters) {
      // at() needs both keys to be there; neither is marked optional in save_arguments.
      options.filters.push_back(
          FileFilter{f.at("name").get<std::string>(), f.at("extensions").get<std::vector<std::string>>()});
    }
  }
  return options;
}

class SaveDialogService final : public DialogService {
 public:
  explicit SaveDialogService(std::unique_ptr<SaveDialog> dialog)
      : dialog_(std::move(dialog)), picked_(std::make_shared<PickedPaths>()) {}

  std::string_view name() const override { return "dialog"; }
  std::shared_ptr<PickedPaths> picked() const override { return picked_; }

  // The dialog opens only for arguments that are exactly what it reads; it is modal over
  // the calling window and answers when it closes.
  std::vector<Command> commands() override {
    return {{"plugin:dialog|save", save_arguments(), Thread::main(), [this](const Call& call, const Responder& r) {
               // A null dialog is allowed at construction and turns into a rejected call here.
               if (!dialog_) return r->reject("no save dialog is available");
               // The callback runs later, so it holds its own references to the path list and the
               // responder and keeps nothing of the call.
               dialog_->ask(call.app, save_options(call), [picked = picked_, r](std::optional<std::string> path) {
                 if (!path) return r->resolve(nullptr);
                 // The path is admitted before the page learns it, so a write sent right after the
                 // answer finds it in the list. A cancelled dialog answers null and admits
                 // nothing.
                 if (auto admitted = picked->admit(*path); !admitted) return r->reject(admitted.error().message);
                 r->resolve(*path);
               });
             }}};
  }

 private:
  std::unique_ptr<SaveDialog> dialog_;
  std::shared_ptr<PickedPaths> picked_;
};

}  // namespace

std::unique_ptr<Service> make_dialog_service(std::unique_ptr<SaveDialog> dialog) {
  return std::make_unique<SaveDialogService>(std::move(dialog));
}

}  // namespace platform

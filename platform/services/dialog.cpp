#include "platform/services/dialog.hpp"

#include "platform/services/service_args.hpp"

namespace platform {
namespace {

Error invalid(const char* key, const char* why) {
  return failure(std::string("invalid args `") + key + "` for command `save`: " + why);
}

class SaveDialogService final : public DialogService {
 public:
  explicit SaveDialogService(std::unique_ptr<SaveDialog> dialog)
      : dialog_(std::move(dialog)), picked_(std::make_shared<PickedPaths>()) {}

  std::string_view name() const override { return "dialog"; }
  std::shared_ptr<PickedPaths> picked() const override { return picked_; }

  Result<void> start(ServiceHost& host) override {
    host.register_command("plugin:dialog|save", [this](App& app, const InvokeRequest& call, const Responder& r) {
      auto options = read_save_options(call);
      if (!options) {
        r->reject(options.error().message);
        return true;
      }
      if (!dialog_) {
        r->reject("no save dialog is available");
        return true;
      }
      dialog_->ask(app, std::move(*options), [picked = picked_, r](std::optional<std::string> path) {
        if (!path) return r->resolve(nullptr);
        if (auto admitted = picked->admit(*path); !admitted) return r->reject(admitted.error().message);
        r->resolve(*path);
      });
      return true;
    });
    return success();
  }

 private:
  std::unique_ptr<SaveDialog> dialog_;
  std::shared_ptr<PickedPaths> picked_;
};

}  // namespace

Result<SaveDialogOptions> read_save_options(const InvokeRequest& call) {
  SaveDialogOptions options;
  options.window_label = call.window_label;
  const ServiceArgs args(call, "save");
  auto it = args.all().find("options");
  if (it == args.all().end() || it->is_null()) return options;
  if (!it->is_object()) return invalid("options", "expected a map");
  const nlohmann::json& o = *it;
  const auto text = [&](const char* key) -> Result<std::optional<std::string>> {
    auto v = o.find(key);
    if (v == o.end() || v->is_null()) return std::optional<std::string>();
    if (!v->is_string()) return invalid("options", (std::string(key) + " must be a string").c_str());
    return std::optional<std::string>(v->get<std::string>());
  };
  auto title = text("title");
  auto default_path = text("defaultPath");
  if (!title) return title.error();
  if (!default_path) return default_path.error();
  options.title = title->value_or("");
  options.default_path = std::move(*default_path);
  if (auto v = o.find("canCreateDirectories"); v != o.end() && !v->is_null()) {
    if (!v->is_boolean()) return invalid("options", "canCreateDirectories must be a boolean");
    options.can_create_directories = v->get<bool>();
  }
  if (auto v = o.find("filters"); v != o.end() && !v->is_null()) {
    if (!v->is_array()) return invalid("options", "filters must be a sequence");
    for (const auto& f : *v) {
      if (!f.is_object() || !f.contains("name") || !f["name"].is_string() || !f.contains("extensions") ||
          !f["extensions"].is_array()) {
        return invalid("options", "a filter is {name, extensions}");
      }
      FileFilter filter{f["name"].get<std::string>(), {}};
      for (const auto& e : f["extensions"]) {
        if (!e.is_string()) return invalid("options", "a filter's extensions are strings");
        filter.extensions.push_back(e.get<std::string>());
      }
      options.filters.push_back(std::move(filter));
    }
  }
  return options;
}

std::unique_ptr<Service> make_dialog_service(std::unique_ptr<SaveDialog> dialog) {
  return std::make_unique<SaveDialogService>(std::move(dialog));
}

}  // namespace platform

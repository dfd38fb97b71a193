#pragma once
// The service "dialog": the desktop's save dialog. A path the member picks there is
// admitted for writing by the file service for the rest of the run.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/builder.hpp"
#include "platform/services/picked_paths.hpp"

namespace platform {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the "."
};

struct SaveDialogOptions {
  std::string title;
  // A file name to suggest, or a whole path (its folder is opened, its name suggested).
  std::optional<std::string> default_path;
  std::vector<FileFilter> filters;
  bool can_create_directories = true;
  std::string window_label;  // the dialog stays above this window
};

// The desktop's side. ask() is called on the main thread and returns at once; `done`
// runs later on the main thread with the chosen absolute path, or nothing on cancel.
class SaveDialog {
 public:
  virtual ~SaveDialog() = default;
  virtual void ask(App& app, SaveDialogOptions options, std::function<void(std::optional<std::string>)> done) = 0;
};

// GTK's native file chooser (the desktop portal's dialog where there is one).
std::unique_ptr<SaveDialog> make_system_save_dialog();


class DialogService : public Service {
 public:
  // The paths picked in this run, shared with the file service.
  virtual std::shared_ptr<PickedPaths> picked() const = 0;
};

std::unique_ptr<Service> make_dialog_service(std::unique_ptr<SaveDialog> dialog = make_system_save_dialog());

}  // namespace platform

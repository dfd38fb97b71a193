// The save dialog on GTK: GtkFileChooserNative, which is the desktop portal's dialog
// where a portal runs and GTK's own chooser otherwise. Shown modal over the calling
// window; the answer comes back through its "response" signal on the main thread.
#include <gtk/gtk.h>

#include <filesystem>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/gtk_window.hpp"
#include "platform/services/dialog.hpp"

namespace platform {
namespace {

// What one open dialog needs until it is answered: the reference that keeps the chooser alive and
// the caller's callback. ask() allocates it and on_response() frees it.
struct Pending {
  gtk::GObjectPtr<GtkFileChooserNative> chooser;
  std::function<void(std::optional<std::string>)> done;
};

// Takes ownership of `data`, so it may run only once per dialog. Cancelling, closing, or accepting
// without a local filename gives the callback an empty optional. The chooser's reference is
// dropped only after the callback returns.
void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  std::optional<std::string> path;
  if (response == GTK_RESPONSE_ACCEPT) {
    gtk::GCharPtr file(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
    if (file) path = std::string(file.get());
  }
  pending->done(std::move(path));
}

// Builds a glob that ignores ASCII case: "png" becomes *.[pP][nN][gG] and "7z" becomes *.7[zZ].
// Bytes outside ASCII pass through unchanged, so UTF-8 stays intact.
std::string any_case_pattern(const std::string& extension) {
  std::string pattern = "*.";
  for (unsigned char c : extension) {
    if (g_ascii_isalpha(c)) {
      pattern += '[';
      pattern += static_cast<char>(g_ascii_tolower(c));
      pattern += static_cast<char>(g_ascii_toupper(c));
      pattern += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']') {
      // A pattern character in an extension would match other files.
      pattern += '?';
    } else {
      pattern += static_cast<char>(c);
    }
  }
  return pattern;
}

class GtkSaveDialog final : public SaveDialog {
 public:
  // Returns once the dialog has been asked to show; `done` runs later, from on_response().
  void ask(App& app, SaveDialogOptions options, std::function<void(std::optional<std::string>)> done) override {
    GtkWindow* parent = nullptr;
    // A label that matches no window leaves the parent null, and the dialog then has no window to
    // sit over.
    if (auto* window = dynamic_cast<gtk::GtkShellWindow*>(app.get_window(options.window_label))) {
      parent = window->gtk_window();
    }
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        options.title.empty() ? "Save" : options.title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save",
        "_Cancel");
    GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
    gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
    gtk_file_chooser_set_create_folders(fc, options.can_create_directories);
    gtk_file_chooser_set_local_only(fc, TRUE);
    if (options.default_path) {
      const std::filesystem::path suggested(*options.default_path);
      // A relative path suggests only a name: "x.png" leaves the folder to GTK, while
      // "/home/a/x.png" opens /home/a with x.png filled in.
      if (suggested.is_absolute() && suggested.has_parent_path()) {
        gtk_file_chooser_set_current_folder(fc, suggested.parent_path().c_str());
      }
      const std::string name = suggested.filename().string();
      if (!name.empty()) gtk_file_chooser_set_current_name(fc, name.c_str());
    }
    for (const auto& filter : options.filters) {
      GtkFileFilter* f = gtk_file_filter_new();
      gtk_file_filter_set_name(f, filter.name.c_str());
      for (const auto& extension : filter.extensions) gtk_file_filter_add_pattern(f, any_case_pattern(extension).c_str());
      gtk_file_chooser_add_filter(fc, f);  // takes the floating reference
    }
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    // From here the chooser's reference and the callback belong to Pending, which has to outlive
    // this call. The signal is connected before showing so that no answer is missed.
    auto* pending = new Pending{gtk::GObjectPtr<GtkFileChooserNative>(chooser), std::move(done)};
    g_signal_connect(chooser, "response", G_CALLBACK(on_response), pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  }
};

}  // namespace

std::unique_ptr<SaveDialog> make_system_save_dialog() { return std::make_unique<GtkSaveDialog>(); }

}  // namespace platform

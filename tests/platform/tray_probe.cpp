// Drives the real tray and notifier for the desktop tests: reads one JSON command per
// line on standard input and writes one JSON line per event on standard output.
//
//   tray_probe tray     makes the tray (prints {"event":"tray","ok":...}) and waits for commands
//   tray_probe notify   makes only the notifier
//
// Commands: {"cmd":"tooltip","text":...}, {"cmd":"menu","items":[{"id":..,"text":..}|{"separator":true}]},
// {"cmd":"notify","title":..,"body":..}, {"cmd":"server"}. End of input ends the probe.
#include <gtk/gtk.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/app.hpp"
#include "platform/gtk/notifier.hpp"
#include "platform/gtk/tray.hpp"

namespace {

using nlohmann::json;
using namespace platform;

// std::endl flushes after each event, so a test that reads through a pipe gets the line at once
// and not when a buffer fills.
void say(const json& line) { std::cout << line.dump() << std::endl; }

// Only what the tray and the notifier touch; the rest is never called here.
class ProbeApp final : public App {
 public:
  const manifest::AppManifest& manifest() const override { return manifest_; }
  const std::vector<std::string>& args() const override { return args_; }
  Window* get_window(std::string_view) override { return nullptr; }
  void exit(int) override {}
  Result<void> emit(std::string_view, const json&) override { return success(); }
  Result<Tray*> create_tray(TraySettings) override { return failure("not in the probe"); }
  Tray* tray_by_id(std::string_view) override { return nullptr; }
  Notifier& notifier() override { return *notifier_; }
  Service* service(std::string_view) override { return nullptr; }
  Result<std::filesystem::path> user_app_dir() const override { return failure("not in the probe"); }

  // Set by main before the loop runs; notifier() dereferences it, so it must be in place before
  // the first notify command.
  std::unique_ptr<Notifier> notifier_;

 private:
  manifest::AppManifest manifest_{};
  std::vector<std::string> args_;
};

// The program's menu shape, with group names that a menu protocol could misread.
Menu program_menu() {
  return Menu{{
      {"open", "Open Brindlemoor", false},
      {"", "", true},
      {"chat:7", "Book_Club [EU] (3)", false},
      {"chat:-42", "(Garden) & <Allotment> (12)", false},
      {"", "", true},
      {"pause:1", "Pause alerts for 1 hour", false},
      {"pause:8", "Pause alerts for 8 hours", false},
      {"", "", true},
      {"quit", "Quit Brindlemoor", false},
  }};
}

// An item without "separator" counts as an ordinary one and must have "id" and "text": at() throws
// when either is missing, and on_input reports that as a bad command before the tray's menu is
// touched.
Menu menu_from(const json& items) {
  Menu menu;
  for (const json& item : items) {
    if (item.value("separator", false))
      menu.items.push_back({"", "", true});
    else
      menu.items.push_back({item.at("id").get<std::string>(), item.at("text").get<std::string>(), false});
  }
  return menu;
}

// A 44 x 44 image whose every pixel differs, so a swapped or shifted channel shows.
manifest::RgbaImage probe_icon() {
  manifest::RgbaImage image;
  image.width = 44;
  image.height = 44;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      // Pixels are appended row by row, four bytes each. The factors keep every channel within a
      // byte: the last pixel, x = y = 43, gives 215, 215, 201 and 126. Larger sides would need
      // smaller factors, or values would wrap and repeat.
      image.rgba.insert(image.rgba.end(),
                        {static_cast<std::uint8_t>(x * 5), static_cast<std::uint8_t>(y * 5),
                         static_cast<std::uint8_t>(200 + x % 7), static_cast<std::uint8_t>(40 + x + y)});
    }
  }
  return image;
}

const char* name_of(MouseButton button) {
  switch (button) {
    case MouseButton::Left:
      return "left";
    case MouseButton::Right:
      return "right";
    case MouseButton::Middle:
      return "middle";
  }
  // Reached only by a value outside the named ones; with no default label, the compiler can still
  // warn when an enumerator is added and not handled.
  return "?";
}

const char* name_of(TrayIconEvent::Kind kind) {
  switch (kind) {
    case TrayIconEvent::Kind::Click:
      return "click";
    case TrayIconEvent::Kind::DoubleClick:
      return "double-click";
    case TrayIconEvent::Kind::Enter:
      return "enter";
    case TrayIconEvent::Kind::Move:
      return "move";
    case TrayIconEvent::Kind::Leave:
      return "leave";
  }
  return "?";
}

// Holds what must outlive the main loop. Members are destroyed in reverse order, so the tray goes
// before the app it was made with; keep app declared first.
struct Probe {
  ProbeApp app;
  std::unique_ptr<Tray> tray;
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);

  ~Probe() { g_main_loop_unref(loop); }

  // Runs one command and then prints its answer, so a test can wait for the "done" line before it
  // looks at the result. A missing key or a wrong type throws out of here to on_input.
  void command(const json& line) {
    const std::string cmd = line.at("cmd").get<std::string>();
    if (cmd == "tooltip") {
      auto done = tray->set_tooltip(line.at("text").get<std::string>());
      say({{"event", "done"}, {"cmd", cmd}, {"ok", done.ok()}});
    } else if (cmd == "menu") {
      auto done = tray->set_menu(menu_from(line.at("items")));
      say({{"event", "done"}, {"cmd", cmd}, {"ok", done.ok()}});
    } else if (cmd == "notify") {
      // The answer carries no "ok", because no result of show is looked at here; a later
      // activation arrives as its own "activated" event from the callback set in main.
      app.notifier().show(Notification{line.at("title").get<std::string>(), line.at("body").get<std::string>(), {}});
      say({{"event", "done"}, {"cmd", cmd}});
    } else if (cmd == "server") {
      say({{"event", "server"}, {"available", gtk::notification_server_available()}});
    }
  }
};

// The main loop calls this when standard input has something to read or is closed. It takes one
// line per call, and its return value decides whether the watch stays.
gboolean on_input(GIOChannel* channel, GIOCondition, gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  gchar* raw = nullptr;
  gsize length = 0;
  const GIOStatus status = g_io_channel_read_line(channel, &raw, &length, nullptr, nullptr);
  // The line belongs to the caller and must go back through g_free; the guard does that on each
  // way out, also when nothing was read and raw is still null.
  std::unique_ptr<gchar, decltype(&g_free)> text(raw, &g_free);
  // No complete line yet: keep the watch and wait for more input.
  if (status == G_IO_STATUS_AGAIN) return G_SOURCE_CONTINUE;
  if (status != G_IO_STATUS_NORMAL) {
    // End of input or a read error. Quitting the loop lets main return, and removing the source
    // keeps a closed input from waking the callback again and again.
    g_main_loop_quit(probe->loop);
    return G_SOURCE_REMOVE;
  }
  // The caller is GLib's C code, which an exception must not cross. A bad line is reported and the
  // probe goes on with the next one.
  try {
    probe->command(json::parse(std::string(raw, length)));
  } catch (const std::exception& e) {
    say({{"event", "bad-command"}, {"message", e.what()}});
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before the tray and the notifier are made, and takes GTK's own options out of argv, so
  // the mode is read only afterwards.
  gtk_init(&argc, &argv);
  const std::string mode = argc > 1 ? argv[1] : "tray";
  Probe probe;
  probe.app.notifier_ = gtk::make_notifier("Brindlemoor Probe", [] { say({{"event", "activated"}}); });

  if (mode == "tray") {
    TraySettings settings;
    settings.id = "main";
    settings.tooltip = "Brindlemoor";
    settings.menu = program_menu();
    settings.icon = probe_icon();
    settings.menu_on_left_click = false;
    settings.on_menu_event = [](App&, const std::string& item_id) { say({{"event", "menu"}, {"id", item_id}}); };
    settings.on_icon_event = [](Tray& tray, const TrayIconEvent& event) {
      say({{"event", "icon"},
           {"tray", tray.id()},
           {"kind", name_of(event.kind)},
           {"button", name_of(event.button)},
           {"state", event.state == ButtonState::Up ? "up" : "down"}});
    };
    auto tray = gtk::make_tray(probe.app, std::move(settings));
    // Exit code 3 tells a tray that could not be made from the normal end, which returns 0; the
    // reason is printed first.
    if (!tray) {
      say({{"event", "tray"}, {"ok", false}, {"message", tray.error().message}});
      return 3;
    }
    // Moved into the probe because the local result ends with this block, while the tray has to
    // live as long as the loop.
    probe.tray = std::move(tray).value();
    say({{"event", "tray"}, {"ok", true}});
  }

  // Input is watched only now, so the "tray" event comes out ahead of any answer to a command.
  GIOChannel* input = g_io_channel_unix_new(0);
  // The hang-up and error conditions are included so that a closed input also reaches on_input,
  // which ends the loop.
  g_io_add_watch(input, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), &on_input, &probe);
  g_main_loop_run(probe.loop);
  // The watch holds its own reference to the channel; this gives back the one from its creation.
  g_io_channel_unref(input);
  return 0;
}

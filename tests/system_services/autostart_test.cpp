/*
 * Exercises autostart through the desktop entry file it keeps: the text written, what in that text
 * counts as on, and how the entry is removed. The tests change the file directly between calls and
 * ask again, so is_enabled has to follow the file and not a remembered state.
 */
#include "platform/services/autostart.hpp"

#include <gtest/gtest.h>

#include "temp_dir.hpp"

namespace platform {
namespace {

using testing::read_all;
using testing::TempDir;
using testing::write_all;

TEST(Autostart, EntryStartsTheProgramHiddenWithItsPathQuoted) {
  // Two layers of escaping: inside the quoted argument a quote or dollar sign takes a backslash,
  // and the desktop file's string rules double that backslash. A percent sign is doubled because a
  // single one starts a field code.
  auto entry = autostart_entry(R"(/opt/my "odd" 100% $HOME/brindlemoor)", "Brindlemoor");
  ASSERT_TRUE(entry);
  EXPECT_EQ(*entry,
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Brindlemoor\n"
            R"(Exec="/opt/my \\"odd\\" 100%% \\$HOME/brindlemoor" --hidden)"
            "\n"
            "Terminal=false\n"
            "NoDisplay=true\n"
            "X-GNOME-Autostart-enabled=true\n");
  // A line break would end the Exec line and start a key of the path's choosing.
  EXPECT_FALSE(autostart_entry("/opt/b\nExec=/bin/evil", "Brindlemoor"));
}

TEST(Autostart, EnableDisableAndWhatCountsAsEnabled) {
  TempDir home;
  const Autostart autostart(home / "autostart", "app.brindlemoor.desktop", "Brindlemoor");
  // The suffix is added even to a name that already ends in it.
  EXPECT_EQ(autostart.entry_path(), home / "autostart" / "app.brindlemoor.desktop.desktop");
  // The first check says the state could be read, the next what it is: a missing file is a
  // readable "off".
  ASSERT_TRUE(autostart.is_enabled());
  EXPECT_FALSE(*autostart.is_enabled());
  ASSERT_TRUE(autostart.disable()) << "disabling what is not there";

  ASSERT_TRUE(autostart.enable("/opt/brindlemoor"));
  EXPECT_TRUE(*autostart.is_enabled());
  EXPECT_NE(read_all(autostart.entry_path()).find("Exec=\"/opt/brindlemoor\" --hidden\n"), std::string::npos);

  // A desktop's own settings switch an entry off without deleting it.
  for (const char* off : {"Hidden=true", "X-GNOME-Autostart-enabled=false", "Hidden = true"}) {
    write_all(autostart.entry_path(), std::string("[Desktop Entry]\nExec=x\n") + off + "\n");
    EXPECT_FALSE(*autostart.is_enabled()) << off;
  }
  write_all(autostart.entry_path(), "[Desktop Entry]\nExec=x\n[Desktop Action a]\nHidden=true\n");
  EXPECT_TRUE(*autostart.is_enabled()) << "a key of another group";

  ASSERT_TRUE(autostart.disable());
  EXPECT_FALSE(std::filesystem::exists(autostart.entry_path()));
  EXPECT_FALSE(*autostart.is_enabled());
}

TEST(Autostart, ALinkedEntryIsWrittenWhereItPointsAndRemovedAsALink) {
  TempDir home;
  std::filesystem::create_directories(home / "dotfiles");
  std::filesystem::create_directories(home / "autostart");
  const Autostart autostart(home / "autostart", "app.brindlemoor.desktop", "Brindlemoor");
  const auto kept = home / "dotfiles" / "brindlemoor.desktop";
  write_all(kept, "[Desktop Entry]\nExec=old\nHidden=true\n");
  std::filesystem::create_symlink(kept, autostart.entry_path());
  // The state is read through the link, from the target's Hidden=true.
  EXPECT_FALSE(*autostart.is_enabled());

  ASSERT_TRUE(autostart.enable("/opt/brindlemoor"));
  EXPECT_TRUE(std::filesystem::is_symlink(autostart.entry_path()));
  // The new text lands in the target. Replacing the entry path itself would turn the link into a
  // plain file.
  EXPECT_NE(read_all(kept).find("Exec=\"/opt/brindlemoor\" --hidden\n"), std::string::npos);
  EXPECT_TRUE(*autostart.is_enabled());

  // Off on this computer: the entry goes from the autostart folder, the member's copy stays.
  ASSERT_TRUE(autostart.disable());
  // symlink_status looks at the link itself; a plain exists follows it and would miss a dangling
  // link left behind.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(autostart.entry_path())));
  EXPECT_TRUE(std::filesystem::exists(kept));
}

}  // namespace
}  // namespace platform

/*
 * Exercises PickedPaths, which takes writes only to paths given to it through admit. The tests
 * make a TempDir, admit one absolute path, then call write_file for a whole file, or begin_write
 * for a pending write that takes append calls and ends in commit. A refused write_file comes back
 * as an error whose message is checked. The folder is then read back with read_all and listing, so
 * that changed content or a stray file beside the target shows up.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/services/picked_paths.hpp"
#include "temp_dir.hpp"

namespace platform {
namespace {

using testing::listing;
using testing::read_all;
using testing::TempDir;
using testing::write_all;

// The span borrows the string's memory and copies nothing. In a call such as bytes("first") the
// temporary string lives until the end of the full expression, which covers the call but not a
// span kept after it.
std::span<const std::uint8_t> bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(PickedPaths, OnlyThePickedPathIsWrittenAndWholly) {
  TempDir dir;
  PickedPaths picked;
  const std::string target = (dir / "photo.png").string();
  ASSERT_TRUE(picked.admit(target));
  ASSERT_TRUE(picked.write_file(target, bytes("first")));
  EXPECT_EQ(read_all(target), "first");
  // The write replaced the file; the next write must still be accepted.
  write_all(dir / "other.png", "keep");
  ASSERT_TRUE(picked.write_file(target, bytes("second")));
  EXPECT_EQ(read_all(target), "second");
  EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"other.png", "photo.png"}));
}

TEST(PickedPaths, RefusalsWriteNothing) {
  TempDir dir;
  std::filesystem::create_directory(dir / "sub");
  const std::string target = (dir / "sub" / "save.png").string();
  write_all(dir / "secret", "secret");

  struct Case {
    const char* what;
    std::string path;
    std::string says;
  };
  // The first case fails because admitting a path does not open up its folder. The third leads to
  // the very file that was picked and is still refused, for the ".." in its spelling.
  const std::vector<Case> cases = {
      {"a path never picked", (dir / "sub" / "other.png").string(), "it was not chosen in the save dialog"},
      {"a relative path", "sub/save.png", "a relative path"},
      {"the picked file reached through ..", (dir / "sub" / ".." / "sub" / "save.png").string(), "\"..\""},
      {"a file beside the picked one through ..", (dir / "sub" / ".." / "secret").string(), "\"..\""},
  };
  PickedPaths picked;
  ASSERT_TRUE(picked.admit(target));
  for (const auto& c : cases) {
    auto written = picked.write_file(c.path, bytes("evil"));
    ASSERT_FALSE(written) << c.what;
    EXPECT_NE(written.error().message.find(c.says), std::string::npos) << c.what << ": " << written.error().message;
    EXPECT_NE(written.error().message.find("nothing was written"), std::string::npos) << c.what;
  }
  // Admitting save.png must not create it either, so the folder is expected to be empty, not to
  // hold an untouched file.
  EXPECT_EQ(listing(dir / "sub"), std::vector<std::string>{});
  EXPECT_EQ(read_all(dir / "secret"), "secret");
  // A path through ".." is not even taken from the dialog.
  EXPECT_FALSE(picked.admit((dir / "sub" / ".." / "secret").string()));
  EXPECT_FALSE(picked.admit("relative.png"));
}

TEST(PickedPaths, ALinkSwappedInAfterPickingIsRefused) {
  struct Case {
    const char* what;
    bool file_existed;  // whether the picked name was an existing file
    bool swap_folder;   // the folder, not the file, becomes the link
  };
  for (const Case c : {Case{"a link in place of a new file", false, false},
                       Case{"a link in place of an existing file", true, false},
                       Case{"a link in place of the folder", false, true}}) {
    TempDir dir;
    std::filesystem::create_directory(dir / "chosen");
    std::filesystem::create_directory(dir / "elsewhere");
    write_all(dir / "elsewhere" / "save.png", "victim");
    const auto target = dir / "chosen" / "save.png";
    if (c.file_existed) write_all(target, "old");
    PickedPaths picked;
    ASSERT_TRUE(picked.admit(target.string())) << c.what;

    // Both branches keep the admitted path's text as it was but make it lead to
    // elsewhere/save.png. A write that followed the link would replace "victim".
    if (c.swap_folder) {
      std::filesystem::rename(dir / "chosen", dir / "moved");
      std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "chosen");
    } else {
      // In the new-file case nothing is there to delete; remove then returns false and does not
      // throw.
      std::filesystem::remove(target);
      std::filesystem::create_symlink(dir / "elsewhere" / "save.png", target);
    }
    auto written = picked.write_file(target.string(), bytes("evil"));
    ASSERT_FALSE(written) << c.what;
    EXPECT_NE(written.error().message.find("nothing was written"), std::string::npos) << written.error().message;
    EXPECT_EQ(read_all(dir / "elsewhere" / "save.png"), "victim") << c.what;
    EXPECT_EQ(listing(dir / "elsewhere"), std::vector<std::string>{"save.png"}) << c.what;
  }
}

TEST(PickedPaths, AFileWrittenInPiecesTakesItsPlaceOnlyWhenCommitted) {
  TempDir dir;
  const std::string target = (dir / "clip.mp4").string();
  write_all(target, "old");
  PickedPaths picked;
  ASSERT_TRUE(picked.admit(target));
  {
    // The inner scope ends this pending write without a commit, so "half" must vanish with it, and
    // the same path must still accept the second begin_write below.
    auto pending = picked.begin_write(target);
    ASSERT_TRUE(pending);
    ASSERT_TRUE((*pending)->append(bytes("half")));
    EXPECT_EQ(read_all(target), "old");
  }  // dropped unfinished
  EXPECT_EQ(read_all(target), "old");
  EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"clip.mp4"});

  auto pending = picked.begin_write(target);
  ASSERT_TRUE(pending);
  ASSERT_TRUE((*pending)->append(bytes("new ")));
  ASSERT_TRUE((*pending)->append(bytes("file")));
  ASSERT_TRUE((*pending)->commit());
  EXPECT_EQ(read_all(target), "new file");
  EXPECT_FALSE((*pending)->append(bytes("more"))) << "a committed file is closed";
}

}  // namespace
}  // namespace platform

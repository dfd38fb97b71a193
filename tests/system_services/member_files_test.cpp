// Whole-file reads and writes of the program's own files and of the member's: links in the
// member's folders are followed and kept, the program's are not; nothing that is not a
// regular file is read or replaced, and a reader never waits on a FIFO.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include <gtest/gtest.h>

#include "platform/file_write.hpp"
#include "temp_dir.hpp"

namespace platform {
namespace {

using testing::listing;
using testing::read_all;
using testing::TempDir;
using testing::write_all;

mode_t mode_of(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(MemberFiles, AWriteThroughALinkReplacesItsTargetInPlaceWithItsMode) {
  struct Case {
    const char* what;
    bool relative;     // the link names its target relative to its own folder
    bool chained;      // a link to a link
    bool target_made;  // the target exists before the write
  };
  for (const Case c : {Case{"an absolute link", false, false, true}, Case{"a relative link", true, false, true},
                       Case{"a link to a link", false, true, true},
                       Case{"a link to a file not made yet", false, false, false}}) {
    SCOPED_TRACE(c.what);
    TempDir home;
    std::filesystem::create_directories(home / "config");
    std::filesystem::create_directories(home / "dotfiles" / "config");
    const auto target = home / "dotfiles" / "config" / "mimeapps.list";
    if (c.target_made) {
      write_all(target, "[Default Applications]\ntext/html=browser.desktop\n");
      ::chmod(target.c_str(), 0644);
    }
    const auto link = home / "config" / "mimeapps.list";
    std::filesystem::path points_to = c.relative ? std::filesystem::path("../dotfiles/config/mimeapps.list") : target;
    if (c.chained) {
      std::filesystem::create_symlink(target, home / "dotfiles" / "current");
      points_to = home / "dotfiles" / "current";
    }
    std::filesystem::create_symlink(points_to, link);

    ASSERT_TRUE(write_file_atomically(link, std::string_view("new list\n"), FileOf::Member));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link), points_to);
    EXPECT_EQ(read_all(target), "new list\n");
    EXPECT_EQ(mode_of(target), c.target_made ? 0644u : 0600u);
    // The new file was made beside the target and renamed there: nothing is left over.
    EXPECT_EQ(listing(home / "config"), std::vector<std::string>{"mimeapps.list"});
    EXPECT_EQ(listing(home / "dotfiles" / "config"), std::vector<std::string>{"mimeapps.list"});
    auto read = read_file(link, 1 << 20, FileOf::Member);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(*read, "new list\n");
  }
}

TEST(MemberFiles, AMemberFileKeepsItsModeAndAProgramFileIsPrivate) {
  TempDir dir;
  write_all(dir / "shared.desktop", "old");
  ::chmod((dir / "shared.desktop").c_str(), 0640);
  ASSERT_TRUE(write_file_atomically(dir / "shared.desktop", std::string_view("new"), FileOf::Member));
  EXPECT_EQ(mode_of(dir / "shared.desktop"), 0640u);

  // A link in place of one of the program's own files is not followed: the program's file
  // takes its place, and what the link pointed to is untouched.
  write_all(dir / "elsewhere", "keep");
  std::filesystem::create_symlink(dir / "elsewhere", dir / "appearance");
  EXPECT_FALSE(read_file(dir / "appearance", 4096, FileOf::Program));
  ASSERT_TRUE(write_file_atomically(dir / "appearance", std::string_view("dark")));
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "appearance"));
  EXPECT_EQ(read_all(dir / "appearance"), "dark");
  EXPECT_EQ(mode_of(dir / "appearance"), 0600u);
  EXPECT_EQ(read_all(dir / "elsewhere"), "keep");
}

TEST(MemberFiles, NothingButARegularFileIsReadOrReplacedAndAFifoNeverWaits) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder");
  std::filesystem::create_symlink(dir / "fifo", dir / "link-to-fifo");
  for (const char* name : {"fifo", "folder", "link-to-fifo"}) {
    for (const FileOf whose : {FileOf::Program, FileOf::Member}) {
      SCOPED_TRACE(std::string(name) + (whose == FileOf::Member ? " of the member" : " of the program"));
      auto reading = std::async(std::launch::async, [&] { return read_file(dir / name, 4096, whose); });
      if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Lets the stuck open go on, so that the test can end and report.
        const int writer = ::open((dir / "fifo").c_str(), O_WRONLY | O_NONBLOCK);
        reading.wait();
        if (writer >= 0) ::close(writer);
        ADD_FAILURE() << "the read waited for a writer";
        continue;
      }
      EXPECT_FALSE(reading.get());
    }
  }
  // A member's FIFO or folder is no file to replace.
  for (const char* name : {"fifo", "link-to-fifo", "folder"}) {
    auto written = write_file_atomically(dir / name, std::string_view("x"), FileOf::Member);
    EXPECT_FALSE(written) << name;
  }
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "fifo"));
  EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"fifo", "folder", "link-to-fifo"}));

  write_all(dir / "big", std::string(5000, 'a'));
  EXPECT_FALSE(read_file(dir / "big", 4096, FileOf::Program));
  EXPECT_EQ(*read_file(dir / "big", 5000, FileOf::Program), std::string(5000, 'a'));
}

}  // namespace
}  // namespace platform

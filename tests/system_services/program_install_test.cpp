#include "platform/services/program_install.hpp"
#include "platform/services/process.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "temp_dir.hpp"

namespace platform {
namespace {

using testing::read_all;
using testing::TempDir;
using testing::write_all;

std::span<const std::uint8_t> bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::size_t entries(const std::filesystem::path& dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

TEST(ProgramInstall, ReplacesTheProgramAndKeepsItRunnable) {
  TempDir dir;
  const auto program = dir / "brindlemoor";
  write_all(program, "old program");
  ::chmod(program.c_str(), 0750);
  ASSERT_TRUE(install_program(program, bytes("new program")));
  EXPECT_EQ(read_all(program), "new program");
  struct stat st {};
  ASSERT_EQ(::stat(program.c_str(), &st), 0);
  // The mask keeps the permission bits with set-user-ID, set-group-ID and sticky, and drops the
  // file type. 0750 is not a usual default, so finding it shows that the old file's mode was
  // carried over.
  EXPECT_EQ(st.st_mode & 07777, 0750u);
  EXPECT_EQ(entries(dir.path()), 1u);
}

// The disk fills up half-way through the new program: the old one is still whole,
// still runnable, and nothing is left beside it.
TEST(ProgramInstall, AFailureHalfWayLeavesTheOldProgram) {
  TempDir dir;
  const auto program = dir / "brindlemoor";
  const std::string old_program(10000, 'o');
  write_all(program, old_program);
  ::chmod(program.c_str(), 0755);

  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Crossing the file size limit raises SIGXFSZ, which by default ends the process. Ignored, it
  // lets the write fail with EFBIG, an error that install_program can report.
  const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered, so the process may raise it again afterwards. At 64 KiB the 1
  // MiB build fails partway, while the 10000-byte old program would fit.
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto installed = install_program(program, bytes(std::string(1 << 20, 'n')));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, old_handler);

  // Limit and handler are put back before this point because a failed ASSERT leaves the test at
  // once, and later tests in the process would inherit both.
  ASSERT_FALSE(installed);
  EXPECT_NE(installed.error().message.find("cannot write the new program"), std::string::npos)
      << installed.error().message;
  EXPECT_EQ(read_all(program), old_program);
  EXPECT_EQ(::access(program.c_str(), X_OK), 0);
  EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(ProgramInstall, RefusesWhatIsNoProgramFile) {
  TempDir dir;
  EXPECT_FALSE(install_program(dir / "missing", bytes("x")));
  std::filesystem::create_directory(dir / "folder");
  EXPECT_FALSE(install_program(dir / "folder", bytes("x")));
  write_all(dir / "brindlemoor", "old");
  EXPECT_FALSE(install_program(dir / "brindlemoor", bytes(""))) << "an empty build";
  EXPECT_EQ(read_all(dir / "brindlemoor"), "old");
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(Restart, ArgumentsOfTheNewStart) {
  const std::vector<std::string> schemes = {"brindlemoor"};
  struct Case {
    const char* what;
    std::vector<std::string> args;
    AfterUpdate after_update;
    std::vector<std::string> expected;
  };
  // The first argument is kept unread, even when it looks like a link or a flag. Among the rest,
  // "--hidden" and links of the given schemes are dropped in both modes, and "--automation" goes
  // only after an update. The scheme must match up to the colon, ignoring case, so
  // "brindlemoorx:1" stays.
  const std::vector<Case> cases = {
      {"a start from the sign-in mail's link",
       {"/opt/brindlemoor", "brindlemoor://auth/magic?token=abc"},
       AfterUpdate::Yes,
       {"/opt/brindlemoor"}},
      {"the link is dropped even without an update",
       {"/opt/brindlemoor", "brindlemoor://chat/1"},
       AfterUpdate::No,
       {"/opt/brindlemoor"}},
      {"a hidden automated start with a link, after an update",
       {"/opt/brindlemoor", "--automation", "--hidden", "brindlemoor://chat/1"},
       AfterUpdate::Yes,
       {"/opt/brindlemoor"}},
      {"the driver's flag stays when no new build is in place",
       {"/opt/brindlemoor", "--automation", "--hidden", "brindlemoor://chat/1"},
       AfterUpdate::No,
       {"/opt/brindlemoor", "--automation"}},
      {"the scheme in any case",
       {"/opt/brindlemoor", "BrindleMoor:chat/1"},
       AfterUpdate::No,
       {"/opt/brindlemoor"}},
      {"an address of another scheme is not this program's link",
       {"/opt/brindlemoor", "https://example.test/"},
       AfterUpdate::No,
       {"/opt/brindlemoor", "https://example.test/"}},
      // The program path stays whatever it is; only whole arguments count.
      {"the program path and near-misses",
       {"--hidden", "--automation=1", "--Hidden", "brindlemoorx:1"},
       AfterUpdate::Yes,
       {"--hidden", "--automation=1", "--Hidden", "brindlemoorx:1"}},
      {"a program path that looks like a link",
       {"brindlemoor:x", "--hidden"},
       AfterUpdate::No,
       {"brindlemoor:x"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(restart_arguments(c.args, schemes, c.after_update), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace platform

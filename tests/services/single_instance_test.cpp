// The folder where the running copy and a later start meet: without a private runtime
// folder it is one of the user's own that only this user can have made, never a shared name.
#include "platform/services/single_instance.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
// Also a folder name: fallback() expects it between the cache folder and "runtime".
constexpr const char* ID = "app.brindlemoor.desktop";

// Sets a variable for one test and puts back what was there.
class ScopedEnv {
 public:
  // Null means the variable is to be unset. Only the pointer to the name is kept, so the name must
  // outlive this object; the tests pass literals.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied into a string, because the setenv below may invalidate what getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~ScopedEnv() {
    // An empty old value is put back as empty; only a variable that did not exist is unset.
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class RuntimeFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "bm-runtime-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so `pattern` holds the real path
    // afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    cache_.emplace("XDG_CACHE_HOME", (root_ / "cache").c_str());
  }
  void TearDown() override {
    // The variable is restored before the folder it points into is deleted.
    cache_.reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path fallback() const { return root_ / "cache" / ID / "runtime"; }

  fs::path root_;
  // Optional because its value depends on root_, which is known only in SetUp.
  std::optional<ScopedEnv> cache_;
};

TEST_F(RuntimeFolder, WithoutAPrivateRuntimeFolderAFolderOfTheUsersOwnIsMadePrivate) {
  const fs::path not_private = root_ / "shared";
  // The chmod that follows is needed because the umask would otherwise strip bits from the new
  // folder's mode.
  fs::create_directory(not_private);
  ::chmod(not_private.c_str(), 0777);
  // The cache folder is not cleared between passes, so the first creates the fallback and the next
  // two must accept the one already there.
  for (const char* runtime : {static_cast<const char*>(nullptr), "relative/run", not_private.c_str()}) {
    SCOPED_TRACE(runtime ? runtime : "unset");
    ScopedEnv env("XDG_RUNTIME_DIR", runtime);
    auto dir = platform::private_runtime_dir(ID);
    ASSERT_TRUE(dir.ok()) << dir.error().message;
    EXPECT_EQ(*dir, fallback());
    struct stat st {};
    // lstat does not follow links, so a link to a folder would fail the check below.
    ASSERT_EQ(::lstat(dir->c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
  }
}

TEST_F(RuntimeFolder, AFallbackThatOthersCouldHaveMadeOrEnterIsRefused) {
  ScopedEnv env("XDG_RUNTIME_DIR", nullptr);
  const fs::path elsewhere = root_ / "elsewhere";
  fs::create_directory(elsewhere);
  ::chmod(elsewhere.c_str(), 0700);
  struct Case {
    const char* name;
    // A plain function pointer: the lambdas capture nothing and get both paths as arguments.
    void (*make)(const fs::path& at, const fs::path& elsewhere);
  };
  const Case cases[] = {
      {"open to others", [](const fs::path& at, const fs::path&) {
         fs::create_directories(at);
         ::chmod(at.c_str(), 0755);
       }},
      {"a link to a private folder", [](const fs::path& at, const fs::path& to) {
         fs::create_directories(at.parent_path());
         fs::create_directory_symlink(to, at);
       }},
      {"a file", [](const fs::path& at, const fs::path&) {
         fs::create_directories(at.parent_path());
         std::FILE* f = std::fopen(at.c_str(), "w");
         if (f) std::fclose(f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    // Each case builds its obstacle at the same path, so the previous one has to go first.
    fs::remove_all(root_ / "cache", ec);
    c.make(fallback(), elsewhere);
    EXPECT_FALSE(platform::private_runtime_dir(ID).ok());
  }
  // Giving a folder to another user needs root, so this case runs only then. The mode is 0700,
  // which leaves the owner as the only difference.
  if (::getuid() == 0) {
    SCOPED_TRACE("another user's");
    std::error_code ec;
    fs::remove_all(root_ / "cache", ec);
    fs::create_directories(fallback());
    ::chmod(fallback().c_str(), 0700);
    ASSERT_EQ(::chown(fallback().c_str(), 65534, 65534), 0);
    EXPECT_FALSE(platform::private_runtime_dir(ID).ok());
  }
}

}  // namespace

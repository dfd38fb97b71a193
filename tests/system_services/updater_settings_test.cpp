// The updater's settings in both kinds of build. This file is built twice: once as the
// program is shipped (BRINDLEMOOR_TEST_OVERRIDES 0), where the endpoint and key are the
// manifest's whatever the environment says, and once as the build made for the tests (1),
// where a driven run (--automation) takes the tests' own.
#include "platform/services/updater_settings.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>

namespace platform {
namespace {

constexpr bool TEST_BUILD = BRINDLEMOOR_TEST_OVERRIDES;
constexpr const char* ENDPOINT_VARIABLE = "BRINDLEMOOR_TEST_UPDATER_ENDPOINT";
constexpr const char* KEY_VARIABLE = "BRINDLEMOOR_TEST_UPDATER_PUBKEY";
const std::string MANIFEST_ENDPOINT = "https://api.example.app/desktop/latest.json";
const std::string MANIFEST_KEY = "bWFuaWZlc3Qga2V5";
const std::string TEST_ENDPOINT = "http://127.0.0.1:9/latest.json";
const std::string TEST_KEY = "dGVzdCBrZXk=";

// Sets or clears a variable for one test and puts the old value back.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = ::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(UpdaterSettings, OnlyABuildForTheTestsTakesTheTestsServerAndKey) {
  const manifest::PluginSettings plugins = {
      {"updater", {{"endpoints", {MANIFEST_ENDPOINT}}, {"pubkey", MANIFEST_KEY}}}};
  struct Row {
    const char* what;
    std::vector<std::string> args;
    std::optional<std::string> endpoint_variable, key_variable;
    bool endpoint_replaced, key_replaced;  // in the build for the tests; never as shipped
  };
  const std::vector<Row> rows = {
      {"a driven run with both", {"brindlemoor", "--automation"}, TEST_ENDPOINT, TEST_KEY, true, true},
      {"a driven run with the key only", {"brindlemoor", "--automation"}, std::nullopt, TEST_KEY, false, true},
      {"a driven run with the endpoint only", {"brindlemoor", "--automation"}, TEST_ENDPOINT, std::nullopt, true,
       false},
      {"the switch anywhere", {"brindlemoor", "--hidden", "--automation"}, TEST_ENDPOINT, TEST_KEY, true, true},
      {"a run not driven", {"brindlemoor"}, TEST_ENDPOINT, TEST_KEY, false, false},
      {"another spelling", {"brindlemoor", "--automation=1", "--Automation"}, TEST_ENDPOINT, TEST_KEY, false, false},
      {"a driven run without them", {"brindlemoor", "--automation"}, std::nullopt, std::nullopt, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const ScopedVariable endpoint(ENDPOINT_VARIABLE, row.endpoint_variable);
    const ScopedVariable key(KEY_VARIABLE, row.key_variable);
    const auto settings = updater_settings(plugins, row.args);
    EXPECT_EQ(settings.endpoints,
              std::vector<std::string>{TEST_BUILD && row.endpoint_replaced ? TEST_ENDPOINT : MANIFEST_ENDPOINT});
    EXPECT_EQ(settings.pubkey, TEST_BUILD && row.key_replaced ? TEST_KEY : MANIFEST_KEY);
  }
}

TEST(UpdaterSettings, WithoutUsableSettingsThereIsNothingToAsk) {
  const ScopedVariable endpoint(ENDPOINT_VARIABLE, std::nullopt);
  const ScopedVariable key(KEY_VARIABLE, std::nullopt);
  for (const auto& plugins : std::vector<manifest::PluginSettings>{
           {},
           {{"updater", "https://api.example.app/desktop/latest.json"}},
           {{"updater", {{"endpoints", {42, nullptr}}, {"pubkey", 7}}}},
       }) {
    const auto settings = updater_settings(plugins, {"brindlemoor"});
    EXPECT_TRUE(settings.endpoints.empty());
    EXPECT_TRUE(settings.pubkey.empty());
  }
}

}  // namespace
}  // namespace platform

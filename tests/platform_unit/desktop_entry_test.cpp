#include "platform/desktop_entry.hpp"

#include <gtest/gtest.h>

#include "platform/services/deep_link.hpp"
#include "platform/services/single_instance.hpp"

namespace platform {
namespace {

TEST(DesktopEntry, ExecArgumentQuoting) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/usr/bin/brindlemoor", R"("/usr/bin/brindlemoor")"},
      {"/opt/my apps/brindlemoor", R"("/opt/my apps/brindlemoor")"},
      {R"(/opt/it's "odd"/b)", R"("/opt/it's \"odd\"/b")"},
      {"/opt/100%/b", R"("/opt/100%%/b")"},
      {"/opt/$HOME/`id`/b", R"("/opt/\$HOME/\`id\`/b")"},
      {R"(/opt/back\slash)", R"("/opt/back\\\\slash")"},
  };
  for (const auto& [path, quoted] : cases) {
    auto result = quote_exec_argument(path);
    ASSERT_TRUE(result) << path;
    EXPECT_EQ(*result, quoted) << path;
  }
  EXPECT_FALSE(quote_exec_argument("/opt/line\nbreak"));
}

TEST(DesktopEntry, SchemeHandlerEntry) {
  auto entry = scheme_handler_entry("/opt/my apps/brindlemoor", "brindlemoor");
  ASSERT_TRUE(entry);
  EXPECT_NE(entry->find("Exec=\"/opt/my apps/brindlemoor\" %u\n"), std::string::npos);
  EXPECT_NE(entry->find("MimeType=x-scheme-handler/brindlemoor;\n"), std::string::npos);
}

TEST(DesktopEntry, DefaultApplicationKeepsOtherLines) {
  EXPECT_EQ(set_default_application("", "x-scheme-handler/brindlemoor", "b.desktop"),
            "[Default Applications]\nx-scheme-handler/brindlemoor=b.desktop\n");
  const std::string existing =
      "[Added Associations]\ntext/plain=gedit.desktop;\n"
      "[Default Applications]\nx-scheme-handler/brindlemoor=old.desktop\ntext/html=firefox.desktop\n";
  EXPECT_EQ(set_default_application(existing, "x-scheme-handler/brindlemoor", "b.desktop"),
            "[Added Associations]\ntext/plain=gedit.desktop;\n"
            "[Default Applications]\nx-scheme-handler/brindlemoor=b.desktop\ntext/html=firefox.desktop\n");
  EXPECT_EQ(set_default_application("[Default Applications]\na=b\n[Other]\nc=d\n", "x", "y"),
            "[Default Applications]\na=b\nx=y\n[Other]\nc=d\n");
}

TEST(SingleInstance, HandOverMessageRoundTripAndBounds) {
  const std::vector<std::string> args = {"/usr/bin/brindlemoor", "brindlemoor://chat/1", std::string("\xff\x00x", 3)};
  const std::string message = encode_handover("/home/me", args);
  std::string cwd;
  std::vector<std::string> decoded;
  ASSERT_TRUE(decode_handover(message, cwd, decoded));
  EXPECT_EQ(cwd, "/home/me");
  EXPECT_EQ(decoded, args);
  for (std::size_t cut = 0; cut < message.size(); ++cut) {
    EXPECT_FALSE(decode_handover(message.substr(0, cut), cwd, decoded)) << cut;
  }
  EXPECT_FALSE(decode_handover(message + "x", cwd, decoded)) << "trailing bytes";
  std::string huge_count = message;
  huge_count[0] = huge_count[1] = huge_count[2] = huge_count[3] = '\xff';
  EXPECT_FALSE(decode_handover(huge_count, cwd, decoded));
}

}  // namespace
}  // namespace platform

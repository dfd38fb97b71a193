/*
 * Checks the texts the program writes for the desktop, and the message one copy of it hands to
 * another. Entries are judged in up to three ways: against the exact expected text, by
 * desktop-file-validate, and by reading them back with GLib's parser through the entry_reader
 * functions, so that writer and expectation cannot share one mistake. The last tests cover the
 * edit of the default applications list, which must keep unrelated lines, and the hand-over
 * message, which must survive a round trip and be refused when cut or extended.
 */
#include "platform/desktop_entry.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "desktop_entry_reader.hpp"
#include "platform/services/autostart.hpp"
#include "platform/services/deep_link.hpp"
#include "platform/services/single_instance.hpp"

namespace platform {
namespace {

using entry_reader::read_exec;
using entry_reader::read_list;
using entry_reader::read_value;

// desktop-file-validate's verdict on an entry: its output, empty when it has no complaint.
std::string validate(const std::string& entry) {
  std::string pattern = (std::filesystem::temp_directory_path() / "bm-entry-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards. The
  // failure text is not empty, so a caller that expects "" fails.
  if (::mkdtemp(pattern.data()) == nullptr) return "no folder for the entry";
  const std::filesystem::path dir = pattern;
  const auto file = dir / "app.brindlemoor.desktop.desktop";
  // The temporary stream is closed at the end of this statement, so the whole entry is on disk
  // before the validator opens it.
  std::ofstream(file, std::ios::binary) << entry;
  std::string out;
  // The exit code is added to the output so that a silent failure shows too: a missing validator
  // ends in "exit 127". Only a run that prints nothing but "exit 0" is turned into the empty
  // string below, so a mere warning also counts as a complaint.
  if (FILE* p = ::popen(("desktop-file-validate '" + file.string() + "' 2>&1; echo \"exit $?\"").c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
    ::pclose(p);
  }
  // With an error code, a failed clean-up does not throw and hide the verdict.
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return out == "exit 0\n" ? std::string() : out;
}

TEST(DesktopEntry, ExecArgumentQuoting) {
  struct Row {
    std::string path;
    std::string written;  // as it stands in the file
  };
  // Two layers of escaping add up. Quoting puts a backslash before a double quote, a backtick, a
  // dollar sign and a backslash; the key file's string escape then doubles each backslash. So
  // $HOME becomes \\$HOME, and a single backslash becomes two and then four. A percent sign is
  // doubled instead, as it would otherwise start a field code.
  const std::vector<Row> rows = {
      {"/usr/bin/brindlemoor", R"("/usr/bin/brindlemoor")"},
      {"/opt/my apps/brindlemoor", R"("/opt/my apps/brindlemoor")"},
      {R"(/opt/it's "odd"/b)", R"("/opt/it's \\"odd\\"/b")"},
      {"/opt/`id`/b", R"("/opt/\\`id\\`/b")"},
      {"/opt/$HOME/b", R"("/opt/\\$HOME/b")"},
      {R"(/opt/back\slash)", R"("/opt/back\\\\slash")"},
      {"/opt/100%/b %u", R"("/opt/100%%/b %%u")"},
      {"/opt/caf\xc3\xa9/b", "\"/opt/caf\xc3\xa9/b\""},
      {"/opt/no\xc2\xa0" "break/b", "\"/opt/no\xc2\xa0" "break/b\""},  // U+00A0 is no control character
      {R"(/opt/all "`$\% of it/b)", R"("/opt/all \\"\\`\\$\\\\%% of it/b")"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    auto quoted = quote_exec_argument(row.path);
    ASSERT_TRUE(quoted);
    EXPECT_EQ(*quoted, row.written);
    for (auto entry : {scheme_handler_entry(row.path, "brindlemoor"), autostart_entry(row.path, "Brindlemoor")}) {
      ASSERT_TRUE(entry);
      EXPECT_EQ(validate(*entry), "");
      // Undoes both layers and drops the handler's %u, so the first argument must be the raw path
      // again, whatever the table says about its written form.
      const auto argv = read_exec(*entry);
      ASSERT_FALSE(argv.empty());
      EXPECT_EQ(argv[0], row.path) << "the entry starts the program at its own path";
    }
  }
  // U+0080 to U+009F are control characters too, written C2 80 to C2 9F in UTF-8; both ends are
  // here, and U+00A0 just above them is accepted in the table. The explicit length 10 keeps the
  // text from ending at its NUL.
  const std::vector<std::string> refused = {"/opt/line\nbreak", "/opt/return\rb", "/opt/tab\tb",
                                            std::string("/opt/nul\0b", 10), "/opt/\xff/b",
                                            "/opt/next\xc2\x85line/b", "/opt/\xc2\x9b" "31m/b", "/opt/\xc2\x80/b",
                                            "/opt/\xc2\x9f/b", "/opt/del\x7f/b"};
  for (const auto& path : refused) EXPECT_FALSE(quote_exec_argument(path)) << path;
}

// The name shown for the start-at-login entry and the scheme of the handler's MIME type,
// written so that a reader gets back exactly what was meant, or refused.
TEST(DesktopEntry, NameAndMimeTypeAreEscaped) {
  struct Row {
    std::string text;
    std::string written;  // as it stands after the key's "="
  };
  // A leading space needs \s because a reader skips blanks after the "="; the space at the end is
  // kept without an escape.
  const std::vector<Row> names = {
      {"Brindlemoor", "Brindlemoor"},
      {" Brindlemoor", "\\sBrindlemoor"},
      {"Brindle moor ", "Brindle moor "},
      {"Brindle\\moor", "Brindle\\\\moor"},
      {"Brindle\nmoor", "Brindle\\nmoor"},
      {"Brindle\tmoor\r", "Brindle\\tmoor\\r"},
      {"Brindle;moor", "Brindle;moor"},  // one text, not a list
      {"Brindlemoor caf\xc3\xa9", "Brindlemoor caf\xc3\xa9"},
  };
  for (const Row& row : names) {
    SCOPED_TRACE(testing::PrintToString(row.text));
    auto entry = autostart_entry("/usr/bin/brindlemoor", row.text);
    ASSERT_TRUE(entry);
    // The line breaks on both sides make this match the whole line, so a value with anything added
    // to it fails.
    EXPECT_NE(entry->find("\nName=" + row.written + "\n"), std::string::npos) << *entry;
    EXPECT_EQ(read_value(*entry, "Name"), row.text);
    EXPECT_EQ(validate(*entry), "");
  }
  // MimeType is a list in which ";" ends an item, so one inside the scheme is escaped, unlike in
  // Name.
  const std::vector<Row> schemes = {
      {"brindlemoor", "x-scheme-handler/brindlemoor;"},
      {"odd;scheme", "x-scheme-handler/odd\\;scheme;"},
      {"back\\slash", "x-scheme-handler/back\\\\slash;"},
  };
  for (const Row& row : schemes) {
    SCOPED_TRACE(testing::PrintToString(row.text));
    auto entry = scheme_handler_entry("/usr/bin/brindlemoor", row.text);
    ASSERT_TRUE(entry);
    EXPECT_NE(entry->find("\nMimeType=" + row.written + "\n"), std::string::npos) << *entry;
    // An unescaped ";" would give two items here instead of one.
    EXPECT_EQ(read_list(*entry, "MimeType"), std::vector<std::string>{"x-scheme-handler/" + row.text});
  }
  // Control characters of both blocks, and text that is not UTF-8, cannot be written.
  const std::vector<std::string> refused = {
      "Brindle\xc2\x85moor", "Brindle\xc2\x9b" "31mmoor", "Brindle\x1b[31mmoor", "Brindle\x7fmoor",
      std::string("Brindle\0moor", 12), "Brindle\xffmoor", "Brindle\xc2",
  };
  for (const auto& text : refused) {
    EXPECT_FALSE(autostart_entry("/usr/bin/brindlemoor", text)) << testing::PrintToString(text);
    EXPECT_FALSE(scheme_handler_entry("/usr/bin/brindlemoor", text)) << testing::PrintToString(text);
  }
  // A MIME type is ASCII, and names one type.
  EXPECT_FALSE(scheme_handler_entry("/usr/bin/brindlemoor", "caf\xc3\xa9"));
  // One empty item is enough for the whole list to be refused.
  EXPECT_FALSE(entry_list({"x-scheme-handler/brindlemoor", ""}, EntryText::Ascii));
}

TEST(DesktopEntry, SchemeHandlerEntry) {
  auto entry = scheme_handler_entry("/opt/my apps/brindlemoor", "brindlemoor");
  ASSERT_TRUE(entry);
  // The path is quoted, while %u stands outside the quotes with a single percent sign, so that a
  // reader takes it as a field code.
  EXPECT_NE(entry->find("Exec=\"/opt/my apps/brindlemoor\" %u\n"), std::string::npos);
  EXPECT_NE(entry->find("MimeType=x-scheme-handler/brindlemoor;\n"), std::string::npos);
}

TEST(DesktopEntry, DefaultApplicationKeepsOtherLines) {
  EXPECT_EQ(set_default_application("", "x-scheme-handler/brindlemoor", "b.desktop"),
            "[Default Applications]\nx-scheme-handler/brindlemoor=b.desktop\n");
  const std::string existing =
      "[Added Associations]\ntext/plain=gedit.desktop;\n"
      "[Default Applications]\nx-scheme-handler/brindlemoor=old.desktop\ntext/html=firefox.desktop\n";
  // The old value is replaced where it stands, and the same key is not added a second time.
  EXPECT_EQ(set_default_application(existing, "x-scheme-handler/brindlemoor", "b.desktop"),
            "[Added Associations]\ntext/plain=gedit.desktop;\n"
            "[Default Applications]\nx-scheme-handler/brindlemoor=b.desktop\ntext/html=firefox.desktop\n");
  // A new key goes at the end of its own group; after [Other] it would belong to that group.
  EXPECT_EQ(set_default_application("[Default Applications]\na=b\n[Other]\nc=d\n", "x", "y"),
            "[Default Applications]\na=b\nx=y\n[Other]\nc=d\n");
}

TEST(SingleInstance, HandOverMessageRoundTripAndBounds) {
  // The last argument holds a byte that is not UTF-8 and a NUL, so arguments must come through as
  // plain bytes with their full length.
  const HandOver sent{"/home/me",
                      {"/usr/bin/brindlemoor", "brindlemoor://chat/1", std::string("\xff\x00x", 3)},
                      {"xdg-token-1", "launcher-42_TIME12345"}};
  const std::string message = encode_handover(sent);
  HandOver decoded;
  ASSERT_TRUE(decode_handover(message, decoded));
  EXPECT_EQ(decoded.cwd, sent.cwd);
  EXPECT_EQ(decoded.args, sent.args);
  EXPECT_EQ(decoded.token, sent.token);

  // A copy from before the token was handed over ends after its arguments.
  HandOver without_token = sent;
  without_token.token = {};
  const std::string tokens_only = encode_handover(without_token);
  // An empty token takes the last 8 bytes of the message, so without them this is where the
  // arguments end.
  const std::size_t arguments_end = tokens_only.size() - 8;
  // Tries each shorter length, zero included: only the cut right after the arguments may decode.
  for (std::size_t cut = 0; cut < message.size(); ++cut) {
    EXPECT_EQ(decode_handover(message.substr(0, cut), decoded), cut == arguments_end) << cut;
  }
  // The first decode left a full token in this same object, so an empty one now shows that
  // decoding clears old values.
  ASSERT_TRUE(decode_handover(message.substr(0, arguments_end), decoded));
  EXPECT_EQ(decoded.args, sent.args);
  EXPECT_TRUE(decoded.token.empty());
  EXPECT_FALSE(decode_handover(message + "x", decoded)) << "trailing bytes";
  std::string huge_count = message;
  // Four bytes of FF read as 4294967295 in either byte order, far more than the message could
  // hold.
  huge_count[0] = huge_count[1] = huge_count[2] = huge_count[3] = '\xff';
  EXPECT_FALSE(decode_handover(huge_count, decoded));
}

}  // namespace
}  // namespace platform

/*
 * Checks how shortened cuts a text to a limit counted in characters, not bytes, with the ellipsis
 * itself counted as one of them. A table covers small inputs at and around the limit, with
 * characters of one to four bytes, and a second test repeats the check on a very long text. Each
 * result also goes through is_utf8, since a cut inside a character would leave a broken sequence.
 */
#include "manifest/utf8.hpp"

#include <gtest/gtest.h>

namespace manifest {
namespace {

const std::string ELLIPSIS = "\u2026";

TEST(Shortened, CutsOnlyBetweenCharacters) {
  struct Row {
    const char* what;
    std::string text;
    std::size_t max;
    std::string expected;
  };
  const std::string e_acute = "\u00e9";        // 2 bytes
  const std::string euro = "\u20ac";           // 3 bytes
  const std::string grin = "\U0001F600";       // 4 bytes
  const std::vector<Row> rows = {
      {"short enough", "abc", 5, "abc"},
      {"exactly the limit", "abcde", 5, "abcde"},
      {"one over", "abcdef", 5, "abcd" + ELLIPSIS},
      {"empty", "", 5, ""},
      {"a limit of one", "ab", 1, ELLIPSIS},
      {"a limit of none", "ab", 0, ""},
      {"two-byte characters counted as one each", e_acute + e_acute + e_acute, 3, e_acute + e_acute + e_acute},
      {"two-byte characters cut whole", e_acute + e_acute + e_acute + e_acute, 3, e_acute + e_acute + ELLIPSIS},
      {"three-byte characters", euro + euro + euro + euro, 3, euro + euro + ELLIPSIS},
      {"four-byte characters", "a" + grin + grin + "b", 3, "a" + grin + ELLIPSIS},
      {"mixed widths at the cut", "x" + grin + e_acute + euro + "y", 4, "x" + grin + e_acute + ELLIPSIS},
  };
  for (const Row& row : rows) {
    const std::string got = shortened(row.text, row.max);
    EXPECT_EQ(got, row.expected) << row.what;
    EXPECT_TRUE(is_utf8(got)) << row.what;
  }
}

TEST(Shortened, ALongTextKeepsItsLimitInCharactersAndStaysValid) {
  // 8 MiB of a multi-byte character with a different one every few places: the cut can land
  // anywhere, never inside one.
  std::string text;
  const std::string pieces[] = {"\u00e9", "\u20ac", "\U0001F600", "a"};
  // The widths repeat every 7 characters (2, 3, 4, 1, 2, 3, 4 bytes), so the limits 499, 500 and
  // 501 keep 498, 499 and 500 characters and cut right after one of two, three and four bytes.
  for (std::size_t i = 0; text.size() < (std::size_t{8} << 20); ++i) text += pieces[i % 7 % 4];
  for (std::size_t max : {499u, 500u, 501u}) {
    const std::string got = shortened(text, max);
    ASSERT_TRUE(is_utf8(got)) << max;
    std::size_t characters = 0;
    // Bytes of the form 10xxxxxx continue a character, so counting the others counts characters.
    for (unsigned char c : got) characters += (c & 0xC0) != 0x80;
    EXPECT_EQ(characters, max);
    EXPECT_TRUE(got.ends_with(ELLIPSIS));
    EXPECT_EQ(text.compare(0, got.size() - ELLIPSIS.size(), got, 0, got.size() - ELLIPSIS.size()), 0);
  }
}

}  // namespace
}  // namespace manifest

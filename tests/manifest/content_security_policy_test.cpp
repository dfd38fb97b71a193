/*
 * Checks the policy text and the two functions that extend it. policy_with_origins() and
 * policy_with_script_sources() each take a policy and return a new text, which the tests compare
 * as whole strings, so the order of directives, the spacing and the separators all count.
 */
#include "manifest/content_security_policy.hpp"

#include <gtest/gtest.h>

#include <array>

namespace manifest {
namespace {

TEST(ContentSecurityPolicy, ProductionTextByteForByte) {
  // Adjacent literals join into one string, so the space that ends each piece is part of the
  // policy.
  const std::string_view expected =
      "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob: https:; "
      "media-src 'self' blob: https:; font-src 'self'; connect-src 'self' ipc: http://ipc.localhost https: wss:; "
      "frame-src 'none'; object-src 'none'";
  EXPECT_EQ(production_content_security_policy(), expected);
  EXPECT_EQ(production_content_security_policy().size(), 249u);
}

TEST(ContentSecurityPolicy, LoopbackOriginsWidenOnlyConnectImgAndMedia) {
  const std::array<std::string_view, 2> origins{"http://127.0.0.1:8787", "ws://127.0.0.1:8788"};
  // New origins go at the end of the three directives, in the order given; script-src and the
  // others keep their text.
  EXPECT_EQ(policy_with_origins(production_content_security_policy(), origins),
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
            "img-src 'self' data: blob: https: http://127.0.0.1:8787 ws://127.0.0.1:8788; "
            "media-src 'self' blob: https: http://127.0.0.1:8787 ws://127.0.0.1:8788; font-src 'self'; "
            "connect-src 'self' ipc: http://ipc.localhost https: wss: http://127.0.0.1:8787 ws://127.0.0.1:8788; "
            "frame-src 'none'; object-src 'none'");
  EXPECT_EQ(policy_with_origins(production_content_security_policy(), {}), production_content_security_policy());
}

TEST(ContentSecurityPolicy, ScriptSourcesGoIntoScriptSrcOnce) {
  const std::array<std::string_view, 2> hashes{"'sha256-A'", "'sha256-B'"};
  // A missing 'self' is added before the hashes, and a source already there is not repeated: with
  // 'sha256-B' and 'self' present, only 'sha256-A' is appended. The directive name matches in
  // either case and keeps its spelling. Without a script-src one is added at the end, and empty
  // directives and stray spaces are dropped.
  const std::pair<const char*, const char*> cases[] = {
      {"default-src 'self'; script-src 'self'; object-src 'none'",
       "default-src 'self'; script-src 'self' 'sha256-A' 'sha256-B'; object-src 'none'"},
      {"script-src 'unsafe-eval'", "script-src 'unsafe-eval' 'self' 'sha256-A' 'sha256-B'"},
      {"script-src 'sha256-B' 'self'", "script-src 'sha256-B' 'self' 'sha256-A'"},
      {"Script-Src 'self'", "Script-Src 'self' 'sha256-A' 'sha256-B'"},
      {"default-src 'self'", "default-src 'self'; script-src 'self' 'sha256-A' 'sha256-B'"},
      {"", "script-src 'self' 'sha256-A' 'sha256-B'"},
      {" default-src 'self' ;; script-src 'self'; ", "default-src 'self'; script-src 'self' 'sha256-A' 'sha256-B'"},
      // A source name that only starts like the hash is another source.
      {"script-src 'sha256-AB'", "script-src 'sha256-AB' 'self' 'sha256-A' 'sha256-B'"},
      {"script-srcx a", "script-srcx a; script-src 'self' 'sha256-A' 'sha256-B'"},
  };
  for (const auto& [policy, expected] : cases) EXPECT_EQ(policy_with_script_sources(policy, hashes), expected) << policy;
}

}  // namespace
}  // namespace manifest

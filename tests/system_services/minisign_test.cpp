// Keys and signatures are made here with libsodium, in minisign's own formats, so no
// secret key is ever stored with the program.
#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <string>

#include "platform/services/minisign.hpp"
#include "platform/services/updater.hpp"

namespace platform {
namespace {

// The encoded length from libsodium counts a terminating NUL, which sodium_bin2base64 also writes,
// so the string is made one longer and then trimmed. Three raw bytes give a length of 5, and 4
// characters remain.
std::string base64(const std::string& raw) {
  std::string out(sodium_base64_ENCODED_LEN(raw.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(raw.data()), raw.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::string raw(const unsigned char* data, std::size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

// A signing key with the text forms that minisign gives its public key and signatures. The id is
// random and not derived from the key, so a test can copy it onto another pair and tell a wrong id
// from a wrong key.
struct KeyPair {
  std::array<unsigned char, 8> id{};
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pk{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> sk{};

  static KeyPair make() {
    KeyPair k;
    randombytes_buf(k.id.data(), k.id.size());
    crypto_sign_keypair(k.pk.data(), k.sk.data());
    return k;
  }

  std::string public_file() const {
    char hex[17];
    // The id is printed from its last byte to its first: bytes 01 02 to 08 read 0807060504030201.
    // Every step writes two digits and a NUL that the next step overwrites; the last NUL lands in
    // hex[16], hence the 17 characters.
    for (int i = 0; i < 8; ++i) std::snprintf(hex + 2 * i, 3, "%02X", id[7 - i]);
    return std::string("untrusted comment: minisign public key ") + hex + "\n" +
           base64("Ed" + raw(id.data(), id.size()) + raw(pk.data(), pk.size())) + "\n";
  }

  // `algorithm` "Ed" signs the message itself, "ED" its BLAKE2b-512 hash.
  std::string sign(const std::string& message, const std::string& algorithm, const std::string& trusted) const {
    unsigned char signature[crypto_sign_BYTES];
    const auto* m = reinterpret_cast<const unsigned char*>(message.data());
    // Any label other than "ED" signs the message directly and still goes into the file as given.
    // That is how the "Ex" case gets a well-formed file whose algorithm is the thing to refuse.
    if (algorithm == "ED") {
      unsigned char digest[crypto_generichash_BYTES_MAX];
      crypto_generichash(digest, sizeof digest, m, message.size(), nullptr, 0);
      crypto_sign_detached(signature, nullptr, digest, sizeof digest, sk.data());
    } else {
      crypto_sign_detached(signature, nullptr, m, message.size(), sk.data());
    }
    // The second signature covers the 64 raw signature bytes followed by the trusted comment,
    // which ties the comment to this one signature. The untrusted line is in neither signed input,
    // so changing it does no harm to verification.
    const std::string signed_comment = raw(signature, sizeof signature) + trusted;
    unsigned char global[crypto_sign_BYTES];
    crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(signed_comment.data()),
                         signed_comment.size(), sk.data());
    return "untrusted comment: signature from minisign secret key\n" +
           base64(algorithm + raw(id.data(), id.size()) + raw(signature, sizeof signature)) + "\n" +
           "trusted comment: " + trusted + "\n" + base64(raw(global, sizeof global)) + "\n";
  }
};

std::span<const std::uint8_t> bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Swaps the first occurrence of a fragment, not a whole line. The fragment has to be present:
// otherwise find returns npos and replace throws std::out_of_range.
std::string replace_line(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

class Minisign : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GE(sodium_init(), 0); }
  // The literal is split because E and F are hex digits, and "\x7fELF" in one piece would read
  // them into the escape. With the 14 leading bytes the build is 100014 bytes long.
  const std::string build = std::string("\x7f" "ELF new build ", 14) + std::string(100000, 'x');
  const KeyPair key = KeyPair::make();
};

TEST_F(Minisign, SignaturesVerifyOrAreRefusedWithTheReason) {
  KeyPair other = KeyPair::make();
  KeyPair same_id = KeyPair::make();
  // With the id copied, this pair gets past the comparison of ids and must fail on the signature
  // itself, which is why its case expects a different refusal from that of `other`.
  same_id.id = key.id;
  std::string tampered = build;
  tampered[5000] ^= 0x01;
  const std::string comment = "timestamp:1765000000\tfile:brindlemoor\tversion:0.5.2";
  const std::string good = key.sign(build, "ED", comment);

  struct Case {
    const char* what;
    std::string signature;  // the signature file, before Base64
    std::string message;
    const char* refusal;  // nullptr when it verifies
  };
  // Each refusal is a fragment to find in the error message, so a case passes only when it fails
  // for the expected reason. Both signature forms are run against the good and the tampered build,
  // since they sign different bytes.
  const std::vector<Case> cases = {
      {"a good prehashed signature", good, build, nullptr},
      {"a good legacy signature", key.sign(build, "Ed", comment), build, nullptr},
      {"an untrusted comment is not covered", replace_line(good, "from minisign", "from elsewhere"), build, nullptr},
      {"one altered byte", good, tampered, "does not match its signature"},
      {"one altered byte, legacy form", key.sign(build, "Ed", comment), tampered, "does not match its signature"},
      {"a download cut short", good, build.substr(0, build.size() - 1), "does not match its signature"},
      {"another key", other.sign(build, "ED", comment), build, "signed by another key"},
      {"another key claiming our key id", same_id.sign(build, "ED", comment), build, "does not match its signature"},
      {"a changed trusted comment", replace_line(good, "file:brindlemoor", "file:brindlemoor-0.9"), build,
       "trusted comment was altered"},
      {"an unknown algorithm", key.sign(build, "Ex", comment), build, "unknown algorithm"},
      {"no signature at all", "", build, "not signed"},
      {"not a signature file", "hello\n", build, "not a minisign signature"},
  };
  const std::string pubkey = base64(key.public_file());
  for (const auto& c : cases) {
    auto verified =
        verify_update(pubkey, c.signature.empty() ? "" : base64(c.signature), bytes(c.message), "0.5.2");
    if (c.refusal == nullptr) {
      EXPECT_TRUE(verified) << c.what << ": " << (verified ? "" : verified.error().message);
    } else {
      ASSERT_FALSE(verified) << c.what;
      EXPECT_NE(verified.error().message.find(c.refusal), std::string::npos)
          << c.what << ": " << verified.error().message;
    }
  }
}

TEST_F(Minisign, TheSignedVersionMustBeTheOfferedOne) {
  struct Case {
    std::string trusted;
    const char* refusal;  // nullptr when the build is taken
  };
  // The trusted comment is read as fields parted by tabs, and exactly one must be a version. A
  // space in place of the tab, an empty value, "Version" with a capital or a repeated field counts
  // as naming none, even when both copies agree. The value is compared as it stands: the trailing
  // space in "0.5.2 " makes it another version.
  const std::vector<Case> cases = {
      {"timestamp:1765000000\tfile:brindlemoor-0.5.2\tversion:0.5.2", nullptr},
      {"version:0.5.2\ttimestamp:1765000000", nullptr},
      {"timestamp:1765000000\tfile:brindlemoor-0.5.2", "the signature does not name the version it is for"},
      {"timestamp:1765000000\tfile:brindlemoor\tversion:", "the signature does not name the version it is for"},
      {"timestamp:1765000000 version:0.5.2", "the signature does not name the version it is for"},
      {"version:0.5.2\tversion:0.5.2", "the signature does not name the version it is for"},
      {"timestamp:1765000000\tfile:brindlemoor-0.4.0\tversion:0.4.0", "the signature is for version 0.4.0, not 0.5.2"},
      {"timestamp:1765000000\tversion:0.5.2-rc.1", "the signature is for version 0.5.2-rc.1, not 0.5.2"},
      {"timestamp:1765000000\tversion:0.5.2 ", "the signature is for version 0.5.2 , not 0.5.2"},
      {"timestamp:1765000000\tVersion:0.5.2", "the signature does not name the version it is for"},
  };
  const std::string pubkey = base64(key.public_file());
  for (const auto& c : cases) {
    auto verified = verify_update(pubkey, base64(key.sign(build, "ED", c.trusted)), bytes(build), "0.5.2");
    if (c.refusal == nullptr) {
      EXPECT_TRUE(verified) << c.trusted << ": " << (verified ? "" : verified.error().message);
    } else {
      ASSERT_FALSE(verified) << c.trusted;
      // The whole message is compared here, unlike in the test above, because it must quote the
      // signed version and the offered one exactly.
      EXPECT_EQ(verified.error().message, c.refusal) << c.trusted;
    }
  }
  // The comment is judged only once it verified: an altered version is an altered comment.
  const std::string old_build = key.sign(build, "ED", "timestamp:1\tversion:0.4.0");
  auto altered = verify_update(pubkey, base64(replace_line(old_build, "version:0.4.0", "version:0.5.2")),
                               bytes(build), "0.5.2");
  ASSERT_FALSE(altered);
  EXPECT_EQ(altered.error().message, "the signature's trusted comment was altered");
}

TEST_F(Minisign, EveryTruncationOfTheSignatureFileIsRefused) {
  const std::string good = key.sign(build, "ED", "trusted");
  auto parsed = parse_minisign_public_key(key.public_file());
  ASSERT_TRUE(parsed);
  // The uncut file has to verify first; without that, the refusals in the loop could have some
  // other cause than the cut.
  ASSERT_TRUE(verify_minisign(*parsed, good, bytes(build)));
  // Only the final line break may go; every shorter file is incomplete.
  for (std::size_t cut = 0; cut + 1 < good.size(); ++cut) {
    EXPECT_FALSE(verify_minisign(*parsed, good.substr(0, cut), bytes(build))) << "cut at " << cut;
  }
}

TEST_F(Minisign, TheConfiguredKeyMustBeAMinisignPublicKey) {
  const std::string file = key.public_file();
  EXPECT_TRUE(parse_minisign_public_key(file));
  // The comment line takes 39 + 16 + 1 = 56 characters. The key line holds 2 + 8 + 32 = 42 bytes,
  // which is 56 characters and a line break. These 113 bytes encode to 38 groups of 4, or 152.
  EXPECT_EQ(base64(file).size(), 152u) << "the form the deployment file holds";
  // Takes off the line break and nine Base64 characters, so 47 of the key line's 56 remain.
  EXPECT_FALSE(parse_minisign_public_key(file.substr(0, file.size() - 10)));
  EXPECT_FALSE(parse_minisign_public_key(replace_line(file, "untrusted", "trusted")));
  // The comment "t" names no version, yet the refusal expected below is about the key: an unusable
  // key is reported ahead of anything in the signature.
  const std::string signature = base64(key.sign(build, "ED", "t"));
  auto refused = verify_update("not base64!", signature, bytes(build), "0.5.2");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "the update key is not a minisign public key");
}

}  // namespace
}  // namespace platform

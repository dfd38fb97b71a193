/*
 * Reads minisign keys and signatures as a fixed number of text lines, decodes their Base64 and
 * checks two Ed25519 signatures with libsodium. Verification goes from cheap to costly: size, line
 * layout, decoded lengths, algorithm and key id, and only then the cryptography. The first
 * signature covers the message, the second covers the first one plus the trusted comment. The
 * comment is handed back only when both hold, so a caller may rely on its text as signed by the
 * same key.
 */
#include "platform/services/minisign.hpp"

#include <sodium.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace platform {
namespace {

constexpr std::string_view UNTRUSTED_PREFIX = "untrusted comment: ";
constexpr std::string_view TRUSTED_PREFIX = "trusted comment: ";
// Not enforced line by line: verify_minisign() uses it for the whole file, 4 * 8192 = 32768 bytes.
constexpr std::size_t MAX_LINE = 8192;

bool sodium_ready() {
  static std::once_flag once;
  static bool ready = false;
  // sodium_init() returns 1 when the library was already initialised, so only a negative result is
  // a failure. The outcome is kept for the whole run and a failed start is not tried again.
  std::call_once(once, [] { ready = sodium_init() >= 0; });
  return ready;
}

// Splits the text into lines (a "\r" before the "\n" is dropped); at most `max` lines.
std::vector<std::string_view> lines_of(std::string_view text, std::size_t max) {
  std::vector<std::string_view> lines;
  // Runs until one line more than `max` is collected, which lets callers reject a file that is too
  // long by comparing the count. A final "\n" adds no empty line: "a\nb\n" gives two. The views
  // point into `text`, which must outlive them.
  while (!text.empty() && lines.size() <= max) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

}  // namespace

Result<std::string> decode_base64(std::string_view text) {
  if (!sodium_ready()) return failure("the cryptography library could not start");
  // Room for a last incomplete group as well: 56 characters give 56 / 4 * 3 + 3 = 45 bytes, of
  // which a key uses 42.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium stops at the first foreign character and still reports
  // success, so the end must also be compared with the end of the text.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return failure("not Base64");
  }
  out.resize(length);
  return out;
}

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text) {
  const auto lines = lines_of(text, 2);
  if (lines.size() != 2 || lines[0].substr(0, UNTRUSTED_PREFIX.size()) != UNTRUSTED_PREFIX) {
    return failure("the update key is not a minisign public key");
  }
  auto raw = decode_base64(lines[1]);
  // Checked before the copies below, which read bytes 2 to 9 as the id and 10 to 41 as the key.
  if (!raw || raw->size() != 2 + 8 + 32 || raw->compare(0, 2, "Ed") != 0) {
    return failure("the update key is not a minisign public key");
  }
  MinisignPublicKey key;
  std::memcpy(key.key_id.data(), raw->data() + 2, 8);
  std::memcpy(key.key.data(), raw->data() + 10, 32);
  return key;
}

Result<std::string> verify_minisign(const MinisignPublicKey& key, std::string_view signature_file,
                                    std::span<const std::uint8_t> message) {
  if (!sodium_ready()) return failure("the cryptography library could not start");
  if (signature_file.size() > 4 * MAX_LINE) return failure("the signature is not a minisign signature");
  const auto lines = lines_of(signature_file, 4);
  if (lines.size() != 4 || lines[0].substr(0, UNTRUSTED_PREFIX.size()) != UNTRUSTED_PREFIX ||
      lines[2].substr(0, TRUSTED_PREFIX.size()) != TRUSTED_PREFIX) {
    return failure("the signature is not a minisign signature");
  }
  auto raw = decode_base64(lines[1]);
  auto global = decode_base64(lines[3]);
  if (!raw || raw->size() != 2 + 8 + crypto_sign_BYTES || !global || global->size() != crypto_sign_BYTES) {
    return failure("the signature is not a minisign signature");
  }
  const std::string_view algorithm(raw->data(), 2);
  if (algorithm != "Ed" && algorithm != "ED") return failure("the signature uses an unknown algorithm");
  // The id is only a label that tells a wrong key from a changed file; the proof is the signature
  // check below.
  if (std::memcmp(raw->data() + 2, key.key_id.data(), 8) != 0) return failure("the update was signed by another key");
  const auto* signature = reinterpret_cast<const unsigned char*>(raw->data() + 10);

  int verified = -1;
  if (algorithm == "ED") {
    unsigned char digest[crypto_generichash_BYTES_MAX];
    // The digest is 64 bytes and unkeyed, and it takes the place of the message as the signed
    // data.
    crypto_generichash(digest, sizeof digest, message.data(), message.size(), nullptr, 0);
    verified = crypto_sign_verify_detached(signature, digest, sizeof digest, key.key.data());
  } else {
    verified = crypto_sign_verify_detached(signature, message.data(), message.size(), key.key.data());
  }
  if (verified != 0) return failure("the update does not match its signature");

  const std::string_view trusted = lines[2].substr(TRUSTED_PREFIX.size());
  // Rebuilds the bytes under the global signature: the 64 signature bytes, then the comment
  // without its prefix or line ending. A comment "v1" makes 66 bytes.
  std::vector<unsigned char> signed_comment(signature, signature + crypto_sign_BYTES);
  signed_comment.insert(signed_comment.end(), trusted.begin(), trusted.end());
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global->data()), signed_comment.data(),
                                  signed_comment.size(), key.key.data()) != 0) {
    return failure("the signature's trusted comment was altered");
  }
  return std::string(trusted);
}

}  // namespace platform

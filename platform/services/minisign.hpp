#pragma once
// Checking a minisign signature against a minisign public key, with libsodium.
//
// Public key file: "untrusted comment: ..." then Base64 of "Ed" + 8-byte key id +
// 32-byte Ed25519 key. Signature file: "untrusted comment: ...", Base64 of the
// algorithm ("Ed": the file itself is signed; "ED": its BLAKE2b-512 hash is) + key id +
// 64-byte signature, "trusted comment: <text>", and Base64 of the global signature,
// which signs the 64-byte signature followed by the trusted comment's text.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace platform {

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// `text` is the key file's text (two lines).
Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text);

// The trusted comment of a signature that verifies; a failure names what is wrong.
Result<std::string> verify_minisign(const MinisignPublicKey& key, std::string_view signature_file,
                                    std::span<const std::uint8_t> message);

// Standard Base64 with padding, as minisign writes it; nothing for anything else.
Result<std::string> decode_base64(std::string_view text);

}  // namespace platform

// The text formats of minisign public keys and signatures, parsed into their
// fields. Nothing is verified here (see signature_check.h); the parser only
// accepts text of exactly the shape the minisign tool writes, with bounded
// lines, and says what is wrong with anything else.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace firmware {

using KeyId = std::array<std::uint8_t, 8>;

struct MinisignKey {
    KeyId Id{};
    std::array<std::uint8_t, 32> PublicKey{};  // Ed25519
};

struct MinisignSignature {
    // "ED": the signature covers the BLAKE2b-512 hash of the file; "Ed"
    // (the legacy form): the file itself.
    bool Prehashed = true;
    KeyId Id{};
    std::array<std::uint8_t, 64> Signature{};
    // The text after "trusted comment: ", without the line end.
    std::string TrustedComment;
    // Signs Signature followed by TrustedComment.
    std::array<std::uint8_t, 64> GlobalSignature{};
};

// Longest lines accepted, as the minisign tool bounds them: the untrusted
// comment line with its prefix, and the trusted comment without it.
inline constexpr std::size_t kMaxUntrustedCommentLine = 1024;
inline constexpr std::size_t kMaxTrustedComment = 8192;
// Longest files read: a signature file of the longest lines fits.
inline constexpr std::size_t kMaxSignatureFileBytes = 16384;
inline constexpr std::size_t kMaxKeyFileBytes = 4096;

// The key line, the base64 text that starts with "RW"; blanks around it are
// ignored. On failure error says why.
std::optional<MinisignKey> ParseKeyLine(std::string_view text, std::string& error);

// A public-key file: an "untrusted comment: " line and the key line.
std::optional<MinisignKey> ParseKeyFile(std::string_view text, std::string& error);

// A signature file: an "untrusted comment: " line, the signature line, a
// "trusted comment: " line and the global signature line. Lines end in "\n"
// or "\r\n" (the last one may lack it); nothing may follow them.
std::optional<MinisignSignature> ParseSignatureFile(std::string_view text, std::string& error);

// A key id as the minisign tool prints it: upper-case hexadecimal of the
// little-endian number, without leading zeros.
std::string KeyIdText(const KeyId& id);

}  // namespace firmware

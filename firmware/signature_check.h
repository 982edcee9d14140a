// minisign's verification of a file against its signature file: the key id
// matches, the Ed25519 signature over the file (its BLAKE2b-512 hash, or the
// file itself in the legacy form) is valid, and so is the global signature
// over the signature and the trusted comment. libsodium does the
// cryptography.
#pragma once

#include "signature_format.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace firmware {

enum class SignatureVerdict {
    Valid,
    Missing,         // there is no signature file
    Malformed,       // the signature file is not one
    OtherKey,        // it names another key id than the trusted key's
    FileAltered,     // its signature does not fit the file
    CommentAltered,  // its global signature does not fit the trusted comment
    Unsupported,     // this build cannot check signatures
};

struct SignatureCheck {
    SignatureVerdict Verdict = SignatureVerdict::Missing;
    std::string Detail;  // what exactly failed, in English; empty when valid
};

// Checks file against the text of its signature file.
SignatureCheck CheckSignature(const MinisignKey& key, std::span<const std::uint8_t> file,
                              std::string_view signatureText);

// "signature valid", "no signature file", ...: the verdict and its detail in
// one English phrase.
std::string DescribeSignatureCheck(const SignatureCheck& check);

}  // namespace firmware

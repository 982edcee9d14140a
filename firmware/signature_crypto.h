// The cryptographic half of a signature check, apart so that a build without
// libsodium can leave it out (signature_crypto_unavailable.cpp).
#pragma once

#include "signature_check.h"

namespace firmware {

// The signature over file, then the global signature over the signature and
// the trusted comment: Valid, FileAltered, CommentAltered or Unsupported.
// The key ids have been compared already.
SignatureVerdict VerifySignatures(const MinisignKey& key, const MinisignSignature& signature,
                                  std::span<const std::uint8_t> file);

}  // namespace firmware

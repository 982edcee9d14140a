// Builds without libsodium (the Windows files) check no signature: with a
// trusted key configured, every file is refused.
#include "signature_crypto.h"

namespace firmware {

SignatureVerdict VerifySignatures(const MinisignKey&, const MinisignSignature&, std::span<const std::uint8_t>)
{
    return SignatureVerdict::Unsupported;
}

}  // namespace firmware

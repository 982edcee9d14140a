/*
 * Verifies a parsed minisign signature with libsodium in two steps. The first is the Ed25519
 * signature over the file, or over its BLAKE2b-512 hash in the prehashed form. The second is the
 * global signature over the signature bytes followed by the trusted comment. The second runs only
 * after the first passes, so CommentAltered means the file itself verified.
 */
#include "signature_crypto.h"

#include <sodium.h>

#include <vector>

namespace firmware {

SignatureVerdict VerifySignatures(const MinisignKey& key, const MinisignSignature& signature,
                                  std::span<const std::uint8_t> file)
{
    // Safe to call again and from several threads.
    if (sodium_init() < 0)
        return SignatureVerdict::Unsupported;

    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
    std::span<const std::uint8_t> message = file;
    // In the prehashed form the signed message is the 64-byte hash, not the file. message then
    // views hash, which lives until the function returns.
    if (signature.Prehashed) {
        static_assert(crypto_generichash_BYTES_MAX == 64, "minisign hashes with BLAKE2b-512");
        crypto_generichash(hash.data(), hash.size(), file.data(), file.size(), nullptr, 0);
        message = hash;
    }
    if (crypto_sign_verify_detached(signature.Signature.data(), message.data(), message.size(),
                                    key.PublicKey.data())
        != 0)
        return SignatureVerdict::FileAltered;

    // The global signature covers the 64 signature bytes directly followed by the comment text,
    // with no separator between them.
    std::vector<std::uint8_t> signedComment(signature.Signature.begin(), signature.Signature.end());
    signedComment.insert(signedComment.end(), signature.TrustedComment.begin(), signature.TrustedComment.end());
    if (crypto_sign_verify_detached(signature.GlobalSignature.data(), signedComment.data(), signedComment.size(),
                                    key.PublicKey.data())
        != 0)
        return SignatureVerdict::CommentAltered;
    return SignatureVerdict::Valid;
}

}  // namespace firmware

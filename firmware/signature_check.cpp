/*
 * Turns a signature file's text and a file's bytes into a verdict with an English detail. The text
 * is parsed first, then the key ids are compared, and only then do the cryptographic checks run,
 * so a malformed or foreign signature never reaches them. DescribeSignatureCheck renders a verdict
 * and its detail as one phrase.
 */
#include "signature_check.h"

#include "signature_crypto.h"

namespace firmware {

SignatureCheck CheckSignature(const MinisignKey& key, std::span<const std::uint8_t> file,
                              std::string_view signatureText)
{
    SignatureCheck check;
    // On failure the parser writes its reason into Detail, which the Malformed verdict then
    // carries.
    const auto signature = ParseSignatureFile(signatureText, check.Detail);
    if (!signature) {
        check.Verdict = SignatureVerdict::Malformed;
        return check;
    }
    // Comparing ids before verifying gives a mismatched key its own verdict instead of
    // FileAltered.
    if (signature->Id != key.Id) {
        check.Verdict = SignatureVerdict::OtherKey;
        check.Detail = "signed with key " + KeyIdText(signature->Id) + ", trusted key is " + KeyIdText(key.Id);
        return check;
    }
    check.Verdict = VerifySignatures(key, *signature, file);
    switch (check.Verdict) {
    case SignatureVerdict::FileAltered:
        check.Detail = "the signature does not match the file";
        break;
    case SignatureVerdict::CommentAltered:
        check.Detail = "the trusted comment's signature does not match";
        break;
    case SignatureVerdict::Unsupported:
        check.Detail = "this build cannot check signatures";
        break;
    // Valid lands here, and Detail is cleared so that an empty detail means valid.
    default:
        check.Detail.clear();
        break;
    }
    return check;
}

std::string DescribeSignatureCheck(const SignatureCheck& check)
{
    switch (check.Verdict) {
    case SignatureVerdict::Valid:
        return "signature valid";
    case SignatureVerdict::Missing:
        return "no signature file" + (check.Detail.empty() ? std::string() : " (" + check.Detail + ")");
    case SignatureVerdict::Malformed:
        return "malformed signature file: " + check.Detail;
    case SignatureVerdict::OtherKey:
        return "signed by another key: " + check.Detail;
    case SignatureVerdict::FileAltered:
    case SignatureVerdict::CommentAltered:
        return "bad signature: " + check.Detail;
    // Unsupported, like any value outside the listed cases, falls through to the final return.
    case SignatureVerdict::Unsupported:
        break;
    }
    return "signature not checked: " + check.Detail;
}

}  // namespace firmware

// Public-key and signature files of any content, as a key file or an update
// mirror may hold them, and any signed data.
//
// Input: the public-key file's text up to the first NUL byte, the signature
// file's text up to the next NUL byte, then the data (each part at most as
// long as the programs read it). The whole input is also parsed as each kind
// of file, NUL bytes and all.
//
// A parsed signature's trusted comment is one bounded line; a valid signature
// names the trusted key's id, and stops being valid when a byte of its data
// changes.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "signature_check.h"
#include "signature_format.h"

namespace {

void check(bool holds) {
  if (!holds) __builtin_trap();
}

// The part of input up to the next NUL (or its end), removed from input.
std::string_view nextPart(std::string_view& input, size_t maxBytes) {
  const size_t end = std::min(input.find('\0'), input.size());
  const std::string_view part = input.substr(0, std::min(end, maxBytes));
  input.remove_prefix(std::min(end + 1, input.size()));
  return part;
}

void checkSignature(const firmware::MinisignSignature& signature) {
  check(signature.TrustedComment.size() <= firmware::kMaxTrustedComment);
  check(signature.TrustedComment.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string error;
  if (const auto whole = firmware::ParseSignatureFile(input.substr(0, firmware::kMaxSignatureFileBytes), error))
    checkSignature(*whole);
  firmware::ParseKeyFile(input.substr(0, firmware::kMaxKeyFileBytes), error);
  firmware::ParseKeyLine(input.substr(0, firmware::kMaxKeyFileBytes), error);

  const std::string_view keyText = nextPart(input, firmware::kMaxKeyFileBytes);
  const std::string_view signatureText = nextPart(input, firmware::kMaxSignatureFileBytes);
  std::vector<uint8_t> signedData(input.begin(), input.begin() + static_cast<long>(std::min<size_t>(input.size(), 4096)));

  const auto key = firmware::ParseKeyFile(keyText, error);
  const auto signature = firmware::ParseSignatureFile(signatureText, error);
  if (signature) checkSignature(*signature);
  if (!key) return 0;
  const firmware::SignatureCheck result = firmware::CheckSignature(*key, signedData, signatureText);
  check(result.Verdict != firmware::SignatureVerdict::Malformed || !signature);
  if (result.Verdict != firmware::SignatureVerdict::Valid) return 0;
  check(signature && signature->Id == key->Id);
  if (!signedData.empty()) {
    signedData[signedData.size() / 2] ^= 0x01;
    check(firmware::CheckSignature(*key, signedData, signatureText).Verdict == firmware::SignatureVerdict::FileAltered);
  }
  return 0;
}

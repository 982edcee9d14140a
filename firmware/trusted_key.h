// The key that firmware must be signed with before it may reach a reader.
// With no key configured nothing is checked; a key that is configured but
// cannot be read or parsed refuses every firmware, never falls back to no
// check.
#pragma once

#include "signature_check.h"

#include <cstdint>
#include <span>
#include <string>

namespace firmware {

// A minisign key line ("RW..."); it wins over the file.
inline constexpr const char* kUpdateKeyVariable = "MARKBENCH_UPDATE_PUBKEY";
// A minisign public-key file.
inline constexpr const char* kUpdateKeyFile = "/etc/markbench/update-key.pub";

struct TrustedKey {
    enum class State { None, Trusted, Broken };
    State Status = State::None;
    MinisignKey Key;      // when Trusted
    std::string Problem;  // when Broken: where the key came from and what is wrong
};

// variable: the variable's value, null when it is unset (set but empty is a
// broken key). A key file that does not exist is no key.
TrustedKey LoadTrustedKey(const char* variable, const std::string& keyFile);
// The key this process is configured with.
TrustedKey TrustedKeyFromEnvironment();

// path + ".minisig": where a file's signature lies, on disk and on a server.
std::string SignaturePathOf(const std::string& path);

// Checks file, the bytes read from path, against the signature file beside
// path (read whole, bounded).
SignatureCheck CheckFileBeside(const MinisignKey& key, std::span<const std::uint8_t> file, const std::string& path);

}  // namespace firmware

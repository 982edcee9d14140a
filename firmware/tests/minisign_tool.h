// Keys and signatures made by the minisign tool itself, for tests: what an
// organisation's own signer hands out is what the checks must take.
#pragma once

#include <string>

namespace minisign_tool {

// The minisign program was found when the build was configured.
bool Available();

struct KeyPair {
    std::string PublicFile;  // minisign's public-key file
    std::string SecretFile;  // unencrypted
    std::string KeyLine;     // the public key's base64 line, "RW..."
};

// Makes a key pair in folder as name.pub and name.key; false when minisign
// failed.
bool MakeKeyPair(const std::string& folder, const std::string& name, KeyPair& key);

// Signs file into signatureFile (by default file + ".minisig"), prehashed
// unless legacy; false when minisign failed.
bool Sign(const KeyPair& key, const std::string& file, bool legacy = false, const std::string& signatureFile = {});

}  // namespace minisign_tool

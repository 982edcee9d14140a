/*
 * Loads the key that firmware signatures are checked against, and checks a file against the
 * signature stored beside it. When the environment variable is set, its value is parsed and the
 * key file is not consulted; otherwise the file is read with a size bound. A missing file gives no
 * key, while every other failure gives a Broken key naming its source and cause. The signature
 * check reads path plus .minisig the same bounded way and hands the text to CheckSignature.
 */
#include "trusted_key.h"

#include "image_file.h"

#include <cstdlib>
#include <string_view>

namespace firmware {
namespace {

// Views the bytes as text without copying, so the view is valid only while bytes lives.
std::string_view Text(const Bytes& bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

TrustedKey Broken(std::string problem)
{
    TrustedKey key;
    key.Status = TrustedKey::State::Broken;
    key.Problem = std::move(problem);
    return key;
}

// A failed parse reports the source name before the parser's error text.
TrustedKey Parsed(const std::optional<MinisignKey>& parsed, const std::string& source, const std::string& error)
{
    if (!parsed)
        return Broken(source + ": " + error);
    TrustedKey key;
    key.Status = TrustedKey::State::Trusted;
    key.Key = *parsed;
    return key;
}

}  // namespace

TrustedKey LoadTrustedKey(const char* variable, const std::string& keyFile)
{
    std::string error;
    // A set variable decides even when empty, with no fallback to the file.
    if (variable)
        return Parsed(ParseKeyLine(variable, error), kUpdateKeyVariable, error);

    const FileContents file = ReadFileBounded(keyFile, kMaxKeyFileBytes);
    switch (file.Status) {
    case FileReadStatus::Missing:
        // A default TrustedKey has State::None, meaning nothing is checked.
        return {};
    case FileReadStatus::Unreadable:
        return Broken(keyFile + ": cannot be read");
    case FileReadStatus::TooLarge:
        return Broken(keyFile + ": longer than " + std::to_string(kMaxKeyFileBytes) + " bytes");
    case FileReadStatus::Ok:
        break;
    }
    return Parsed(ParseKeyFile(Text(file.Data), error), keyFile, error);
}

TrustedKey TrustedKeyFromEnvironment()
{
    return LoadTrustedKey(std::getenv(kUpdateKeyVariable), kUpdateKeyFile);
}

std::string SignaturePathOf(const std::string& path)
{
    return path + ".minisig";
}

SignatureCheck CheckFileBeside(const MinisignKey& key, std::span<const std::uint8_t> file, const std::string& path)
{
    const std::string signaturePath = SignaturePathOf(path);
    const FileContents signature = ReadFileBounded(signaturePath, kMaxSignatureFileBytes);
    // A missing or unreadable signature file both give Missing; only an oversized one is
    // Malformed.
    switch (signature.Status) {
    case FileReadStatus::Ok:
        return CheckSignature(key, file, Text(signature.Data));
    case FileReadStatus::Missing:
        return {SignatureVerdict::Missing, signaturePath + " does not exist"};
    case FileReadStatus::Unreadable:
        return {SignatureVerdict::Missing, signaturePath + " cannot be read"};
    case FileReadStatus::TooLarge:
        break;
    }
    return {SignatureVerdict::Malformed,
            signaturePath + " is longer than " + std::to_string(kMaxSignatureFileBytes) + " bytes"};
}

}  // namespace firmware

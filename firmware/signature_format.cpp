/*
 * Parses minisign key and signature text into fixed-size fields without verifying anything.
 * SplitLines cuts a text into an exact number of lines, and CheckUntrustedComment bounds the first
 * one. DecodeBase64 accepts only the canonical base64 spelling of a fixed byte count, so each
 * field lands at a fixed offset: two algorithm bytes, eight key id bytes, then the key or the
 * signature. ParseKeyFile and ParseSignatureFile chain these steps and stop at the first failure,
 * which leaves its reason in error. KeyIdText prints an id the way the minisign tool does.
 */
#include "signature_format.h"

#include <algorithm>
#include <span>
#include <vector>

namespace firmware {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
// Key line: algorithm, key id, public key. Signature line: algorithm, key
// id, signature.
constexpr std::size_t kKeyLineBytes = 2 + 8 + 32;
// As base64, a key line's 42 bytes are 56 digits with no padding, and a signature line's 74 bytes
// are 100 digits ending in one '='.
constexpr std::size_t kSignatureLineBytes = 2 + 8 + 64;

// Gives the value of one standard base64 digit, 0 to 63, or -1 for anything else, '=' included.
int Sextet(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Standard base64 of exactly out.size() bytes, padded with '=', in its one
// canonical spelling.
bool DecodeBase64(std::string_view text, std::span<std::uint8_t> out)
{
    // Each group of four digits holds three bytes. For 64 bytes that is 22 groups, 88 digits and 2
    // padding bytes, so the last two digits must be '='.
    const std::size_t groups = (out.size() + 2) / 3;
    const std::size_t padding = groups * 3 - out.size();
    if (text.size() != groups * 4)
        return false;
    std::size_t written = 0;
    std::uint32_t bits = 0;
    for (std::size_t group = 0; group < groups; ++group) {
        bits = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const char c = text[group * 4 + i];
            int value = 0;
            // Padding digits add value 0, so the shift still lines up the group's real bits.
            if (group + 1 == groups && i >= 4 - padding) {
                if (c != '=')
                    return false;
            } else if ((value = Sextet(c)) < 0) {
                return false;
            }
            bits = bits << 6 | static_cast<std::uint32_t>(value);
        }
        // Bytes are taken from the top of the 24 bits, and the written check stops at the last
        // real byte of a padded group.
        for (int shift = 16; shift >= 0 && written < out.size(); shift -= 8)
            out[written++] = static_cast<std::uint8_t>(bits >> shift);
    }
    // The bits that fill the last group beyond the bytes must be zero.
    return (bits & ((1u << (8 * padding)) - 1)) == 0;
}

// Exactly count lines, each ending in "\n" or "\r\n" (the last may lack it),
// with no NUL and no other CR inside.
std::optional<std::vector<std::string_view>> SplitLines(std::string_view text, std::size_t count, std::string& error)
{
    std::vector<std::string_view> lines;
    while (!text.empty() && lines.size() < count) {
        // find returns npos when no '\n' is left, and min turns that into the rest of the text.
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        // Skips the '\n' as well, or just empties the text when the last line had none.
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        // The explicit length 2 keeps the NUL in the set. Only one trailing CR was stripped, so
        // any CR still inside is refused.
        if (line.find_first_of(std::string_view("\r\0", 2)) != std::string_view::npos) {
            error = "line " + std::to_string(lines.size() + 1) + " holds a control character";
            return std::nullopt;
        }
        lines.push_back(line);
    }
    if (lines.size() < count) {
        error = "the file ends after line " + std::to_string(lines.size()) + " of " + std::to_string(count);
        return std::nullopt;
    }
    // Even a lone extra '\n' after the last line counts as trailing text.
    if (!text.empty()) {
        error = "text follows line " + std::to_string(count);
        return std::nullopt;
    }
    return lines;
}

bool CheckUntrustedComment(std::string_view line, std::string& error)
{
    if (!line.starts_with(kUntrustedPrefix)) {
        error = "line 1 does not start with \"untrusted comment: \"";
        return false;
    }
    // This bound includes the prefix, unlike the trusted comment bound.
    if (line.size() > kMaxUntrustedCommentLine) {
        error = "line 1 is longer than " + std::to_string(kMaxUntrustedCommentLine) + " bytes";
        return false;
    }
    return true;
}

std::string_view Trim(std::string_view text)
{
    const std::string_view blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    // All-blank or empty text gives an empty view, which then fails base64 decoding.
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

std::optional<MinisignKey> ParseKeyLine(std::string_view text, std::string& error)
{
    std::array<std::uint8_t, kKeyLineBytes> bytes{};
    // Only the key line is trimmed; signature file lines are used exactly as split.
    if (!DecodeBase64(Trim(text), bytes)) {
        error = "the key is not base64 of " + std::to_string(kKeyLineBytes) + " bytes";
        return std::nullopt;
    }
    // The first two decoded bytes name the algorithm, and 'E','d' is what encodes to the leading
    // "RW".
    if (bytes[0] != 'E' || bytes[1] != 'd') {
        error = "the key is not an Ed25519 key (it does not start with \"RW\")";
        return std::nullopt;
    }
    MinisignKey key;
    // Bytes 2 to 9 are the key id and bytes 10 to 41 the Ed25519 public key.
    std::copy_n(bytes.begin() + 2, key.Id.size(), key.Id.begin());
    std::copy_n(bytes.begin() + 10, key.PublicKey.size(), key.PublicKey.begin());
    return key;
}

std::optional<MinisignKey> ParseKeyFile(std::string_view text, std::string& error)
{
    const auto lines = SplitLines(text, 2, error);
    if (!lines || !CheckUntrustedComment((*lines)[0], error))
        return std::nullopt;
    return ParseKeyLine((*lines)[1], error);
}

std::optional<MinisignSignature> ParseSignatureFile(std::string_view text, std::string& error)
{
    const auto lines = SplitLines(text, 4, error);
    if (!lines || !CheckUntrustedComment((*lines)[0], error))
        return std::nullopt;

    std::array<std::uint8_t, kSignatureLineBytes> bytes{};
    if (!DecodeBase64((*lines)[1], bytes)) {
        error = "line 2 is not base64 of " + std::to_string(kSignatureLineBytes) + " bytes";
        return std::nullopt;
    }
    MinisignSignature signature;
    // 'ED' marks the prehashed form and 'Ed' the legacy one. The key id is copied here and
    // compared later.
    if (bytes[0] == 'E' && bytes[1] == 'D') {
        signature.Prehashed = true;
    } else if (bytes[0] == 'E' && bytes[1] == 'd') {
        signature.Prehashed = false;
    } else {
        error = "line 2 names an unknown signature algorithm";
        return std::nullopt;
    }
    std::copy_n(bytes.begin() + 2, signature.Id.size(), signature.Id.begin());
    std::copy_n(bytes.begin() + 10, signature.Signature.size(), signature.Signature.begin());

    const std::string_view trusted = (*lines)[2];
    if (!trusted.starts_with(kTrustedPrefix)) {
        error = "line 3 does not start with \"trusted comment: \"";
        return std::nullopt;
    }
    // The subtraction cannot wrap: starts_with already proved the line is at least as long as the
    // prefix.
    if (trusted.size() - kTrustedPrefix.size() > kMaxTrustedComment) {
        error = "the trusted comment is longer than " + std::to_string(kMaxTrustedComment) + " bytes";
        return std::nullopt;
    }
    // The comment is stored without prefix and line end, which are exactly the bytes the global
    // signature covers after the signature.
    signature.TrustedComment = std::string(trusted.substr(kTrustedPrefix.size()));

    if (!DecodeBase64((*lines)[3], signature.GlobalSignature)) {
        error = "line 4 is not base64 of " + std::to_string(signature.GlobalSignature.size()) + " bytes";
        return std::nullopt;
    }
    return signature;
}

std::string KeyIdText(const KeyId& id)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    // Walks the bytes from last to first, so the id reads as a little-endian number: {0x3E, 0x7A,
    // 0, 0, 0, 0, 0, 0x01} becomes 0100000000007A3E.
    for (auto byte = id.rbegin(); byte != id.rend(); ++byte) {
        text += kDigits[*byte >> 4];
        text += kDigits[*byte & 0xF];
    }
    const std::size_t first = text.find_first_not_of('0');
    // Leading zeros are dropped, so the example above prints as 100000000007A3E.
    return first == std::string::npos ? "0" : text.substr(first);
}

}  // namespace firmware

/*
 * Checks the signature code against keys and signatures made by the real minisign program,
 * skipping every test when the program is absent. The fixture makes a trusted and an other key
 * pair and a small binary image in a per-test folder. The tests sign the image, edit the signature
 * text line by line or digit by digit, and compare the verdicts and English details. They also
 * check how key ids are spelled and how the trusted key is loaded from a variable or a file.
 */
#include "image_file.h"
#include "minisign_tool.h"
#include "signature_check.h"
#include "trusted_key.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace firmware {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const std::string& path, const std::string& text)
{
    // Truncates, so each call leaves exactly the given text in the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The line of a text file, counted from 0.
std::string& Line(std::vector<std::string>& lines, std::size_t index)
{
    return lines.at(index);
}

// getline drops each '\n' but keeps a '\r', and a final line without '\n' is still returned.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Every line gets the end, the last included, so Joined(Lines(t)) gives back t when t uses '\n'
// ends and ends in one.
std::string Joined(const std::vector<std::string>& lines, const std::string& end = "\n")
{
    std::string text;
    for (const std::string& line : lines)
        text += line + end;
    return text;
}

// Another base64 digit in place of the one at index: with 6 bits a digit,
// digits 3 to 12 of a key or signature line hold only key id bits, those
// from 14 on only key or signature bits.
std::string Altered(std::string base64, std::size_t index)
{
    // Swaps the digit between 'A' and 'B', so it always changes and stays a valid base64 digit.
    base64.at(index) = base64[index] == 'A' ? 'B' : 'A';
    return base64;
}

class Signatures : public testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP in SetUp also skips the test body.
        if (!minisign_tool::Available())
            GTEST_SKIP() << "minisign is not installed (scripts/install-deps installs it)";
        Folder = fs::temp_directory_path() / ("signature_test_" + std::to_string(::getpid()) + "_" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(Folder);
        ASSERT_TRUE(minisign_tool::MakeKeyPair(Folder.string(), "trusted", Trusted));
        ASSERT_TRUE(minisign_tool::MakeKeyPair(Folder.string(), "other", Other));
        Image = File("image.bin");
        // The image holds control, NUL and 0xFF bytes, so reading and signing must be byte-exact;
        // the explicit length keeps the embedded NUL.
        WriteText(Image, std::string("\x1b\x01 firmware \xff\x00 image", 21));
    }
    void TearDown() override { fs::remove_all(Folder); }

    std::string File(const char* name) const { return (Folder / name).string(); }
    MinisignKey Key(const minisign_tool::KeyPair& pair) const
    {
        std::string error;
        const auto key = ParseKeyFile(ReadText(pair.PublicFile), error);
        EXPECT_TRUE(key) << error;
        // A parse failure is reported, but the test goes on with a default-constructed key.
        return key.value_or(MinisignKey{});
    }
    Bytes ImageBytes() const
    {
        const std::string text = ReadText(Image);
        return Bytes(text.begin(), text.end());
    }

    fs::path Folder;
    minisign_tool::KeyPair Trusted, Other;
    std::string Image;
};

TEST_F(Signatures, CheckedAsMinisignChecksThem)
{
    ASSERT_TRUE(minisign_tool::Sign(Trusted, Image, false, File("good.minisig")));
    // true asks for the legacy form, which signs the image itself and not its hash.
    ASSERT_TRUE(minisign_tool::Sign(Trusted, Image, true, File("legacy.minisig")));
    ASSERT_TRUE(minisign_tool::Sign(Other, Image, false, File("other.minisig")));
    // The good signature is held as four lines without '\n' so that single lines can be replaced
    // and joined again.
    const std::vector<std::string> good = Lines(ReadText(File("good.minisig")));
    ASSERT_EQ(good.size(), 4u);
    const std::string goodText = Joined(good);
    // Returns a copy of the good signature text with one line, counted from 0, replaced.
    auto changed = [&](std::size_t line, std::string text) {
        std::vector<std::string> lines = good;
        Line(lines, line) = std::move(text);
        return Joined(lines);
    };

    using V = SignatureVerdict;
    const struct Case {
        const char* Name;
        std::string Signature;
        V Verdict;
        // Set only for the case that flips an image bit while keeping the good signature.
        bool AlteredImage = false;
    } cases[] = {
        {"prehashed", goodText, V::Valid},
        {"legacy", ReadText(File("legacy.minisig")), V::Valid},
        {"CRLF line ends", Joined(good, "\r\n"), V::Valid},
        {"last line end missing", goodText.substr(0, goodText.size() - 1), V::Valid},
        {"another key", ReadText(File("other.minisig")), V::OtherKey},
        {"altered image", goodText, V::FileAltered, true},
        {"altered signature", changed(1, Altered(good[1], 40)), V::FileAltered},
        {"key id of the signature altered", changed(1, Altered(good[1], 5)), V::OtherKey},
        {"altered trusted comment", changed(2, good[2] + " "), V::CommentAltered},
        {"altered global signature", changed(3, Altered(good[3], 10)), V::CommentAltered},
        {"cut short", goodText.substr(0, goodText.size() / 2), V::Malformed},
        {"cut inside the last line", goodText.substr(0, goodText.size() - 10), V::Malformed},
        {"padded with garbage", goodText + "garbage\n", V::Malformed},
        {"blank line after it", goodText + "\n", V::Malformed},
        {"empty", "", V::Malformed},
        {"no untrusted comment", Joined({good[1], good[2], good[3]}), V::Malformed},
        {"comments swapped", changed(0, good[2]), V::Malformed},
        {"NUL in the trusted comment", changed(2, good[2] + std::string(1, '\0')), V::Malformed},
        {"signature line not base64", changed(1, std::string(good[1]).replace(0, 1, "!")), V::Malformed},
        {"public key in place of the signature", changed(1, Trusted.KeyLine), V::Malformed},
        {"trusted comment too long", changed(2, "trusted comment: " + std::string(8193, 'x')), V::Malformed},
    };
    const MinisignKey key = Key(Trusted);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Bytes image = ImageBytes();
        // Flips the lowest bit of byte 3 in a fresh copy, so no other case sees the change.
        if (c.AlteredImage)
            image[3] ^= 0x01;
        const SignatureCheck check = CheckSignature(key, image, c.Signature);
        EXPECT_EQ(check.Verdict, c.Verdict) << DescribeSignatureCheck(check);
        // Every failing verdict must carry a detail, and Valid must carry none.
        EXPECT_EQ(check.Detail.empty(), c.Verdict == V::Valid) << check.Detail;
    }
}

TEST_F(Signatures, AKeyWithAnotherIdTrustsNothing)
{
    ASSERT_TRUE(minisign_tool::Sign(Trusted, Image));
    std::string error;
    // Digit 6 of the key line holds key id bits, so this key keeps Trusted's public key but no
    // longer matches the id in Trusted's signature.
    const auto key = ParseKeyLine(Altered(Trusted.KeyLine, 6), error);
    ASSERT_TRUE(key) << error;
    // CheckFileBeside reads Image + ".minisig", where Sign wrote the signature by default.
    const SignatureCheck check = CheckFileBeside(*key, ImageBytes(), Image);
    EXPECT_EQ(check.Verdict, SignatureVerdict::OtherKey);
    // The detail names the signature's id first and the trusted key's id second.
    EXPECT_EQ(DescribeSignatureCheck(check),
              "signed by another key: signed with key " + KeyIdText(Key(Trusted).Id) + ", trusted key is " +
                  KeyIdText(key->Id));
}

TEST_F(Signatures, SignatureFileBesideTheFile)
{
    const MinisignKey key = Key(Trusted);
    const Bytes image = ImageBytes();
    EXPECT_EQ(CheckFileBeside(key, image, Image).Verdict, SignatureVerdict::Missing);
    EXPECT_EQ(DescribeSignatureCheck(CheckFileBeside(key, image, Image)),
              "no signature file (" + Image + ".minisig does not exist)");
    // A folder at the signature path counts as no signature file, not as a malformed one.
    fs::create_directory(Image + ".minisig");
    EXPECT_EQ(CheckFileBeside(key, image, Image).Verdict, SignatureVerdict::Missing);
    fs::remove(Image + ".minisig");
    ASSERT_TRUE(minisign_tool::Sign(Trusted, Image));
    EXPECT_EQ(CheckFileBeside(key, image, Image).Verdict, SignatureVerdict::Valid);
    // A signature file one byte over kMaxSignatureFileBytes is reported as Malformed.
    WriteText(Image + ".minisig", std::string(kMaxSignatureFileBytes + 1, 'x'));
    EXPECT_EQ(CheckFileBeside(key, image, Image).Verdict, SignatureVerdict::Malformed);
}

TEST_F(Signatures, KeyIdsReadAsMinisignPrintsThem)
{
    // minisign names the key id at the end of the public key's comment.
    const std::string comment = Lines(ReadText(Trusted.PublicFile)).at(0);
    // minisign ends the public key's comment with the key id, so KeyIdText must spell it the same
    // way.
    EXPECT_EQ("untrusted comment: minisign public key " + KeyIdText(Key(Trusted).Id), comment);
    EXPECT_EQ(KeyIdText(KeyId{}), "0");
    // The reversed bytes give 0100000000007A3E, and dropping the one leading zero leaves
    // 100000000007A3E.
    EXPECT_EQ(KeyIdText(KeyId{0x3E, 0x7A, 0, 0, 0, 0, 0, 0x01}), "100000000007A3E");
}

TEST_F(Signatures, TrustedKeyFromTheVariableOrTheFile)
{
    const std::string keyFile = Trusted.PublicFile;
    const std::string missing = File("missing.pub");
    const std::string lineOnly = File("line_only.pub");
    WriteText(lineOnly, Trusted.KeyLine + "\n");
    const std::string folder = Folder.string();
    const std::string padded = " " + Trusted.KeyLine + "\r\n";
    const std::string empty;
    const std::string commentLine = Lines(ReadText(keyFile)).at(0);

    using S = TrustedKey::State;
    // Each case gives the variable's text, or null when it is unset, and a file path. A set
    // variable is used even when the file is a folder. No variable and a missing file give None
    // with no problem. Every Broken source gives a problem that begins with the variable's name or
    // the file's path.
    const struct Case {
        const char* Name;
        const std::string* Variable;  // null: unset
        std::string File;
        S State;
        std::string Problem;  // how it starts
    } cases[] = {
        {"variable", &Trusted.KeyLine, missing, S::Trusted, ""},
        {"variable with blanks around", &padded, missing, S::Trusted, ""},
        {"variable wins over the file", &Trusted.KeyLine, folder, S::Trusted, ""},
        {"file", nullptr, keyFile, S::Trusted, ""},
        {"no key", nullptr, missing, S::None, ""},
        {"variable empty", &empty, keyFile, S::Broken, "MARKBENCH_UPDATE_PUBKEY: the key is not base64"},
        {"variable holds the comment line", &commentLine, keyFile, S::Broken,
         "MARKBENCH_UPDATE_PUBKEY: "},
        {"file unreadable", nullptr, folder, S::Broken, folder + ": cannot be read"},
        {"file without its comment", nullptr, lineOnly, S::Broken, lineOnly + ": the file ends after line 1 of 2"},
        {"secret key file", nullptr, Trusted.SecretFile, S::Broken, Trusted.SecretFile + ": "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TrustedKey key = LoadTrustedKey(c.Variable ? c.Variable->c_str() : nullptr, c.File);
        EXPECT_EQ(key.Status, c.State) << key.Problem;
        EXPECT_TRUE(key.Problem.starts_with(c.Problem)) << key.Problem;
        // A problem is reported exactly when the key is Broken, so None is silent.
        EXPECT_EQ(key.Problem.empty(), c.State != S::Broken);
        if (c.State == S::Trusted) {
            // A trusted key, whichever source it came from, must hold the public key of Trusted's
            // .pub file.
            EXPECT_EQ(key.Key.PublicKey, Key(Trusted).PublicKey);
        }
    }
}

}  // namespace
}  // namespace firmware

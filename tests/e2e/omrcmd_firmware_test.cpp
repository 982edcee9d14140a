// omrcmd --backup, --write and --write --verify against the virtual reader.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e_paths.h"
#include "firmware_transfer.h"
#include "minisign_tool.h"
#include "test_images.h"
#include "virtual_reader.h"

namespace e2e {
namespace {

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs omrcmd with the reader's environment for the route, merged with `extra`, and collects its
// exit code and both output streams from files under the reader's directory. These files are
// reused by every call and truncated at each start. If the process cannot be started, `status`
// stays -1 and `out` and `err` stay empty.
ToolRun omrcmd(const VirtualReader& reader, Route route, const std::vector<std::string>& args,
             const Environment& extra = {}) {
  ChildProcess child;
  ToolRun run;
  const std::string out = reader.file("omrcmd.out"), err = reader.file("omrcmd.err");
  Environment env = reader.environment(route);
  env.insert(extra.begin(), extra.end());
  if (!child.start(OMRCMD_PATH, args, env, out, err)) return run;
  // A run that has not ended after 60 s is stopped and reported as -1, as is one ended by a
  // signal.
  run.status = child.wait(std::chrono::seconds(60));
  run.out = readFile(out);
  run.err = readFile(err);
  return run;
}

// The reader's image, read through markdev directly.
Bytes readerImage(const VirtualReader& reader) {
  MarkdevSession session;
  if (!session.start(buildPaths().markdevLibrary, reader.environment(Route::Usb), reader.file("markdev.err"))) return {};
  const BackupResult backup = backupFirmware(session);
  return backup.ok ? backup.image : Bytes{};
}

TEST(OmrcmdFirmware, BackupSavesTheReadersImage) {
  TempDir dir;
  const Bytes image = testImage(190, 3);  // three full blocks and one of 16 bytes
  writeFile(dir.file("fw.bin"), image);
  VirtualReader reader(buildPaths(), {"--firmware", dir.file("fw.bin")});
  ASSERT_TRUE(reader.ready()) << reader.stderrText();
  const ToolRun run = omrcmd(reader, Route::Usb, {"--backup", dir.file("saved.bin")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "backup: 190 bytes written to " + dir.file("saved.bin") + "\n");
  const std::string saved = readFile(dir.file("saved.bin"));
  // The saved file is compared byte for byte with the image the reader was started with.
  EXPECT_EQ(Bytes(saved.begin(), saved.end()), image);
  EXPECT_TRUE(reader.violations().empty()) << testing::PrintToString(reader.violations());
}

TEST(OmrcmdFirmware, WriteThenVerifyAndBackUpTheSameImage) {
  TempDir dir;
  const Bytes image = testImage(4640, 8);  // a multiple of 58: the final chunk carries only '/'
  writeFile(dir.file("new.bin"), image);
  VirtualReader reader(buildPaths(), {});
  ASSERT_TRUE(reader.ready()) << reader.stderrText();
  const ToolRun run = omrcmd(reader, Route::Usb, {"--write", dir.file("new.bin"), "--verify"});
  EXPECT_EQ(run.status, 0) << run.err;
  // `--verify` adds the second line; without it, only the write line is printed (see the
  // signed-write case below).
  EXPECT_EQ(run.out, "write: 4640 bytes written\nverify: identical\n");
  EXPECT_EQ(readerImage(reader), image);
  EXPECT_TRUE(reader.violations().empty()) << testing::PrintToString(reader.violations());
}

TEST(OmrcmdFirmware, VerifyNamesTheFirstDifference) {
  TempDir dir;
  writeFile(dir.file("new.bin"), testImage(700, 9));
  // The test expects verify to exit 1 and name exactly offset 321 as the first difference, and
  // stdout to carry no "identical".
  VirtualReader reader(buildPaths(), {"--store-damage", "321"});
  ASSERT_TRUE(reader.ready()) << reader.stderrText();
  const ToolRun run = omrcmd(reader, Route::Usb, {"--write", dir.file("new.bin"), "--verify"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("differs from " + dir.file("new.bin") + " at offset 321"), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find("identical"), std::string::npos);
}

TEST(OmrcmdFirmware, BadImageFilesAreRefusedBeforeAnythingIsSent) {
  TempDir dir;
  // Three refusals: an empty file, a 300000-byte file above the 262144-byte limit, and a file that
  // is never created.
  writeFile(dir.file("empty.bin"), {});
  writeFile(dir.file("big.bin"), testImage(300000, 1));
  struct Case {
    std::string file;
    std::string message;
  };
  const Case cases[] = {
      {dir.file("empty.bin"), dir.file("empty.bin") + " is empty; nothing sent"},
      {dir.file("big.bin"), dir.file("big.bin") + " is larger than 262144 bytes; nothing sent"},
      {dir.file("missing.bin"), "cannot read " + dir.file("missing.bin") + "; nothing sent"},
  };
  VirtualReader reader(buildPaths(), {});
  ASSERT_TRUE(reader.ready()) << reader.stderrText();
  const Bytes before = readerImage(reader);
  // The frame count is taken after the first `readerImage`, which itself sends frames, and
  // compared before the second one. An unchanged count therefore means omrcmd sent no frame for
  // any of the three files.
  const int framesBefore = reader.logCount("rx ");
  for (const Case& c : cases) {
    const ToolRun run = omrcmd(reader, Route::Usb, {"--write", c.file});
    EXPECT_EQ(run.status, 1) << c.file;
    EXPECT_EQ(run.err, "omrcmd: " + c.message + "\n");
  }
  EXPECT_EQ(reader.logCount("rx "), framesBefore);
  EXPECT_EQ(readerImage(reader), before);
}

// Each case gives a fresh reader that answers one chunk of the 116-byte write wrongly. omrcmd must
// exit 1, print nothing to stdout, and leave the stored image as it was before the write.
TEST(OmrcmdFirmware, AnImageTheReaderDidNotTakeIsNoSuccess) {
  struct Case {
    const char* fault;
    const char* message;
  };
  // 116 bytes: two full chunks and a final one.
  const Case cases[] = {
      {"3:F", "the reader did not accept the image: chunk 3 of 3 answered 'GO'"},
      {"2:O", "the reader did not accept the image: chunk 2 of 3 answered 'OK'"},
      {"2:N", "link lost at chunk 2 of 3 (NO)"},
  };
  TempDir dir;
  writeFile(dir.file("new.bin"), testImage(116, 4));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    VirtualReader reader(buildPaths(), {"--chunk-answer", c.fault});
    ASSERT_TRUE(reader.ready()) << reader.stderrText();
    const Bytes before = readerImage(reader);
    const ToolRun run = omrcmd(reader, Route::Usb, {"--write", dir.file("new.bin"), "--verify"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string("omrcmd: ") + c.message + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(readerImage(reader), before);
  }
}

// Rejected images share one reader: no frames may reach it, and its image must stay unchanged
// across all six cases.
TEST(OmrcmdFirmware, WriteTakesOnlyImagesSignedWithTheTrustedKey) {
  if (!minisign_tool::Available()) GTEST_SKIP() << "minisign is not installed";
  TempDir dir;
  minisign_tool::KeyPair trusted, other;
  ASSERT_TRUE(minisign_tool::MakeKeyPair(dir.path(), "trusted", trusted));
  ASSERT_TRUE(minisign_tool::MakeKeyPair(dir.path(), "other", other));
  const Bytes image = testImage(300, 5);
  auto signedImage = [&](const std::string& name, const minisign_tool::KeyPair& key) {
    writeFile(dir.file(name), image);
    EXPECT_TRUE(minisign_tool::Sign(key, dir.file(name)));
    return dir.file(name);
  };
  const std::string good = signedImage("good.bin", trusted);
  const std::string unsigned_ = dir.file("unsigned.bin");
  writeFile(unsigned_, image);
  const std::string byOther = signedImage("other.bin", other);
  // Signed first and then overwritten with the image from seed 6, so the signature no longer
  // matches the file's content.
  const std::string altered = signedImage("altered.bin", trusted);
  writeFile(altered, testImage(300, 6));
  const std::string padded = signedImage("padded.bin", trusted);
  // A valid signature file with one extra line appended after it.
  const std::string paddedSignature = readFile(padded + ".minisig") + "garbage\n";
  writeFile(padded + ".minisig", Bytes(paddedSignature.begin(), paddedSignature.end()));
  std::string otherId = trusted.KeyLine;
  // The swap always changes the character: 'A' becomes 'B' and any other character becomes 'A'.
  otherId[6] = otherId[6] == 'A' ? 'B' : 'A';  // digits 3 to 12 hold only the key id

  struct Case {
    std::string key;
    std::string file;
    std::string message;
  };
  // Only the message prefix is checked with `starts_with`, so the key id that follows it is not
  // pinned.
  const std::string otherKey = ": signed by another key: signed with key ";
  const Case cases[] = {
      {trusted.KeyLine, unsigned_, unsigned_ + ": no signature file (" + unsigned_ + ".minisig does not exist)"},
      {trusted.KeyLine, byOther, byOther + otherKey},
      {trusted.KeyLine, altered, altered + ": bad signature: the signature does not match the file"},
      {trusted.KeyLine, padded, padded + ": malformed signature file: text follows line 4"},
      {otherId, good, good + otherKey},
      {"RW" + std::string(54, '!'), good, "update key MARKBENCH_UPDATE_PUBKEY: the key is not base64 of 42 bytes"},
  };
  VirtualReader reader(buildPaths(), {});
  ASSERT_TRUE(reader.ready()) << reader.stderrText();
  const Bytes before = readerImage(reader);
  const int framesBefore = reader.logCount("rx ");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " with key " + c.key);
    const ToolRun run = omrcmd(reader, Route::Usb, {"--write", c.file}, {{"MARKBENCH_UPDATE_PUBKEY", c.key}});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.starts_with("omrcmd: " + c.message)) << run.err;
    EXPECT_TRUE(run.err.ends_with("; nothing sent\n")) << run.err;
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(reader.logCount("rx "), framesBefore);
  EXPECT_EQ(readerImage(reader), before);

  // The good file with the trusted key is accepted at the end. This shows the refusals above came
  // from the signature checks and not from a broken setup.
  const ToolRun run = omrcmd(reader, Route::Usb, {"--write", good}, {{"MARKBENCH_UPDATE_PUBKEY", trusted.KeyLine}});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "write: 300 bytes written\n");
  EXPECT_EQ(readerImage(reader), image);
}

TEST(OmrcmdFirmware, SerialReaderHasNoBackup) {
  TempDir dir;
  VirtualReader reader(buildPaths(), {});
  ASSERT_TRUE(reader.ready()) << reader.stderrText();
  // Over the serial route the backup fails as a lost link, and no output file may be left behind.
  const ToolRun run = omrcmd(reader, Route::Serial, {"--backup", dir.file("saved.bin")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "omrcmd: backup failed: link lost (NO)\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("saved.bin")));
}

}  // namespace
}  // namespace e2e

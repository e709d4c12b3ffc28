/*
 * Exercises the encrypted file store against real files in a temporary folder that DataDirTest
 * makes for each test. A test writes through FileManager or plants raw bytes with WriteRaw, then
 * checks the return value, the loaded text and the captured log lines together. The loaded text
 * tells the outcomes apart: a missing file gives "null" and no log line, while a file that fails
 * to read or a refused name gives an empty string and an error line.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "persistence/FileManager.h"
#include "persistence/ProductionEncryption.h"
#include "platform/core/Log.h"

namespace gh {
namespace {

using test::DataDirTest;
namespace fs = std::filesystem;

class FileManagerTest : public DataDirTest {
 protected:
  // Exactly one log line, an error, starting with the given wording and the full path.
  void ExpectOneFailureLine(const Log::Capture& log, const std::string& wording, const std::string& name) {
    // An ASSERT, because the lines below index lines()[0]. On failure it leaves only this helper,
    // and the calling test goes on.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
    // The delete wording has no colon after "exception"; the read and write wordings do.
    const std::string prefix = wording + Path(name) + (wording == "Failed to Delete " ? " with exception " : " with exception: ");
    // rfind with position 0 can match only at the very start, so this is a starts-with check.
    EXPECT_EQ(log.lines()[0].text.rfind(prefix, 0), 0u) << log.lines()[0].text;
    EXPECT_GT(log.lines()[0].text.size(), prefix.size()) << "no error description";
  }
};

TEST_F(FileManagerTest, WritesOneBase64LineAndReadsItBack) {
  const std::string text = "{\"collectedPoints\":32000,\"setDataFirstTime\":true,\"waveCount\":0}";
  Log::Capture log;
  ASSERT_TRUE(FileManager::WriteToFile("CollectionData", text));
  const std::string raw = Raw("CollectionData");
  // Line breaks and blanks are not in this set, so the check also proves that the file is a single
  // line.
  EXPECT_EQ(raw.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
            std::string::npos);
  EXPECT_EQ(raw.find("collectedPoints"), std::string::npos);
  std::string result;
  EXPECT_TRUE(FileManager::LoadFromFile("CollectionData", result));
  EXPECT_EQ(result, text);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(FileManagerTest, EmptyAndSixteenByteTextsGive44And64Characters) {
  ASSERT_TRUE(FileManager::WriteToFile("Empty", ""));
  ASSERT_TRUE(FileManager::WriteToFile("Sixteen", "0123456789abcdef"));
  // Empty text still gets one 16-byte padding block: with the 16-byte IV that is 32 bytes, or 44
  // Base64 characters. Sixteen bytes of text get a further full block, so 48 bytes and 64
  // characters.
  EXPECT_EQ(Raw("Empty").size(), 44u);
  EXPECT_EQ(Raw("Sixteen").size(), 64u);
  // Starts non-empty, so the first load must really clear it.
  std::string result = "x";
  EXPECT_TRUE(FileManager::LoadFromFile("Empty", result));
  EXPECT_EQ(result, "");
  EXPECT_TRUE(FileManager::LoadFromFile("Sixteen", result));
  EXPECT_EQ(result, "0123456789abcdef");
}

TEST_F(FileManagerTest, SameTextTwiceGivesDifferentFilesThatBothRead) {
  const std::string text = "{\"tutorialCompleted\":true}";
  ASSERT_TRUE(FileManager::WriteToFile("A", text));
  ASSERT_TRUE(FileManager::WriteToFile("B", text));
  // A fresh IV for each write makes even equal texts differ on disk.
  EXPECT_NE(Raw("A"), Raw("B"));
  std::string a, b;
  EXPECT_TRUE(FileManager::LoadFromFile("A", a));
  EXPECT_TRUE(FileManager::LoadFromFile("B", b));
  EXPECT_EQ(a, text);
  EXPECT_EQ(b, text);
}

TEST_F(FileManagerTest, NonAsciiTextRoundTrips) {
  // The literal is split after \x9C because a hex escape takes every hex digit that follows, and
  // the "be" of "ber" would be read as part of it.
  const std::string text = "{\"name\":\"\xC3\x9C" "ber \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\xA7\x9F\"}";
  ASSERT_TRUE(FileManager::WriteToFile("Utf8", text));
  std::string result;
  EXPECT_TRUE(FileManager::LoadFromFile("Utf8", result));
  EXPECT_EQ(result, text);
}

TEST_F(FileManagerTest, MissingFileIsNullWithoutLogLine) {
  fs::create_directory(Path("AFolder"));  // a folder is not a file either
  for (const char* name : {"Tutorial", "AFolder"}) {
    Log::Capture log;
    std::string result = "previous";
    EXPECT_FALSE(FileManager::LoadFromFile(name, result));
    EXPECT_EQ(result, "null");
    EXPECT_TRUE(log.lines().empty()) << name;
  }
}

TEST_F(FileManagerTest, UnreadableFilesGiveEmptyTextAndOneLine) {
  const std::string good = ProductionEncryption::EncryptString(std::string(40, 'z'), ProductionEncryption::key());
  std::string corrupted = good;
  // The 40 bytes pad to 48, and with the IV make 64 bytes, or 88 characters ending in "==".
  // Character 30 lies in the first ciphertext block, and size() - 3 is the last character before
  // the "==", so both the text and the padding are hit.
  corrupted[30] = corrupted[30] == 'Q' ? 'R' : 'Q';
  corrupted[good.size() - 3] = corrupted[good.size() - 3] == 'A' ? 'B' : 'A';
  ProductionEncryption::Key other = ProductionEncryption::key();
  // XOR with a non-zero value changes every byte, so this key differs from the build key whatever
  // that is.
  for (auto& b : other) b ^= 0x5A;
  std::array<uint8_t, 16> iv{};
  iv.fill(7);
  // A fixed IV keeps this ciphertext the same from run to run, which EncryptString with its random
  // IV would not.
  const std::string wrongKey =
      cipher_detail::EncryptWithIv("{\"collectedPoints\":123456,\"setDataFirstTime\":true,\"waveCount\":42}", other, iv);
  struct Case {
    const char* what;
    std::string contents;
  };
  const Case cases[] = {
      {"empty file", ""},
      {"fewer than 16 bytes", "AAAAAAAA"},
      {"corrupted", corrupted},
      {"wrong key", wrongKey},
      {"not base64", "hello, zombies"},
      {"line break at the end", good + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteRaw("CollectionData", c.contents);
    Log::Capture log;
    std::string result = "previous";
    EXPECT_FALSE(FileManager::LoadFromFile("CollectionData", result));
    EXPECT_EQ(result, "");
    ExpectOneFailureLine(log, "Failed to read from ", "CollectionData");
  }
}

TEST_F(FileManagerTest, FailedWriteLogsWithPath) {
  // The data folder is a plain file: nothing can be created in it.
  const std::string blocked = Path("blocked");
  WriteRaw("blocked", "x");
  // Path() still builds on dir_, so the expected path is put together from blocked below instead
  // of using ExpectOneFailureLine. The next SetUp points the store at a new folder.
  Files::SetDataDir(blocked);
  Log::Capture log;
  EXPECT_FALSE(FileManager::WriteToFile("WP", "{}"));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].text.rfind("Failed to write to " + blocked + "/WP with exception: ", 0), 0u)
      << log.lines()[0].text;
}

TEST_F(FileManagerTest, InjectedFailureBeforeRenameKeepsOldRecord) {
  const std::string oldText = "{\"collectedPoints\":100,\"setDataFirstTime\":true,\"waveCount\":3}";
  ASSERT_TRUE(FileManager::WriteToFile("CollectionData", oldText));
  const std::string oldRaw = Raw("CollectionData");

  Files::SetFailBeforeRename(true);
  {
    Log::Capture log;
    EXPECT_FALSE(FileManager::WriteToFile("CollectionData", "{\"collectedPoints\":999}"));
    ExpectOneFailureLine(log, "Failed to write to ", "CollectionData");
  }
  Files::SetFailBeforeRename(false);

  // Comparing raw bytes is stricter than comparing texts: a rewrite of the same text would show up
  // through its new IV.
  EXPECT_EQ(Raw("CollectionData"), oldRaw);
  std::string result;
  EXPECT_TRUE(FileManager::LoadFromFile("CollectionData", result));
  EXPECT_EQ(result, oldText);
  EXPECT_EQ(Files::List(), std::vector<std::string>{"CollectionData"});  // no temporary left behind
}

TEST_F(FileManagerTest, LeftoverTemporaryFromACrashDoesNotHarm) {
  ASSERT_TRUE(FileManager::WriteToFile("BuyData", "{\"skinID\":[1]}"));
  WriteRaw("BuyData.tmp", "half a fi");  // as if the process died while writing
  std::string result;
  EXPECT_TRUE(FileManager::LoadFromFile("BuyData", result));
  EXPECT_EQ(result, "{\"skinID\":[1]}");
  // The leftover must not get in the way of a later write either.
  ASSERT_TRUE(FileManager::WriteToFile("BuyData", "{\"skinID\":[1,2]}"));
  EXPECT_TRUE(FileManager::LoadFromFile("BuyData", result));
  EXPECT_EQ(result, "{\"skinID\":[1,2]}");
}

TEST_F(FileManagerTest, DeleteFile) {
  ASSERT_TRUE(FileManager::WriteToFile("WS", "{}"));
  // One capture spans the whole test: it must still be empty after both deletes of WS, so the
  // single line expected at the end can only come from Busy.
  Log::Capture log;
  EXPECT_TRUE(FileManager::DeleteFile("WS"));
  EXPECT_FALSE(fs::exists(Path("WS")));
  EXPECT_TRUE(FileManager::DeleteFile("WS"));  // already gone: still a success
  EXPECT_TRUE(log.lines().empty());

  fs::create_directory(Path("Busy"));
  WriteRaw("Busy/inside", "x");
  EXPECT_FALSE(FileManager::DeleteFile("Busy"));
  ExpectOneFailureLine(log, "Failed to Delete ", "Busy");
  EXPECT_TRUE(fs::exists(Path("Busy/inside")));
}

TEST_F(FileManagerTest, NamesWithFolderPartsAreRefused) {
  // A sibling of the data folder, tried below both as a relative "../" name and as an absolute
  // path. It must not exist at the end.
  const fs::path outside = fs::path(dir_).parent_path() / (fs::path(dir_).filename().string() + "-outside");
  const std::vector<std::string> names = {"", ".", "..", "sub/WP", "WP\n", "../" + outside.filename().string(),
                                          outside.string()};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Log::Capture log;
    EXPECT_FALSE(FileManager::WriteToFile(name, "{}"));
    std::string result = "previous";
    EXPECT_FALSE(FileManager::LoadFromFile(name, result));
    // A refused name reads as empty, not as "null", so a caller can tell it from a missing file.
    EXPECT_EQ(result, "");
    EXPECT_FALSE(FileManager::DeleteFile(name));
    EXPECT_EQ(log.Count(LogLevel::Error), 3u);
  }
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_TRUE(Files::List().empty());
}

}  // namespace
}  // namespace gh

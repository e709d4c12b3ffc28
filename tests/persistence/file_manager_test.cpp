/*
 * Exercises FileManager on real files, from plain round trips to what happens to records it cannot
 * read. A failed load marks the name as unreadable; the next write to that name moves the old file
 * aside under a stamped name before the new record takes its place, and a successful load or write
 * clears the mark. Tests plant bytes with WriteRaw, which bypasses this bookkeeping, so the order
 * of planting, loading and writing decides which path is taken. Log captures are placed so that
 * they see only the calls whose lines are counted.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>

#include "TestSupport.h"
#include "persistence/FileManager.h"
#include "persistence/ProductionEncryption.h"
#include "platform/core/Log.h"

namespace gh {
namespace {

using test::DataDirTest;
namespace fs = std::filesystem;

// Adds the check for failure lines to the temporary folder of DataDirTest. SetAsideTest builds on
// it further down.
class FileManagerTest : public DataDirTest {
 protected:
  // Exactly one log line, an error, starting with the given wording and the full path.
  void ExpectOneFailureLine(const Log::Capture& log, const std::string& wording, const std::string& name) {
    // Stops here on a wrong count, since the checks below read the first line.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
    // Deletes are logged without a colon after "exception", so the expected prefix depends on the
    // wording passed in. The wording must end in a blank, because the path is appended directly.
    const std::string prefix = wording + Path(name) + (wording == "Failed to Delete " ? " with exception " : " with exception: ");
    EXPECT_EQ(log.lines()[0].text.rfind(prefix, 0), 0u) << log.lines()[0].text;
    // The line must go on past the prefix, so a failure with an empty description does not pass.
    EXPECT_GT(log.lines()[0].text.size(), prefix.size()) << "no error description";
  }
};

TEST_F(FileManagerTest, WritesOneBase64LineAndReadsItBack) {
  const std::string text = "{\"collectedPoints\":32000,\"setDataFirstTime\":true,\"waveCount\":0}";
  Log::Capture log;
  ASSERT_TRUE(FileManager::WriteToFile("CollectionData", text));
  const std::string raw = Raw("CollectionData");
  // Also rules out any line break, as none is in the set.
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
  // Sizes follow from IV plus padded text: 16 + 16 = 32 bytes give 44 characters, and 16 + 32 = 48
  // bytes give 64.
  EXPECT_EQ(Raw("Empty").size(), 44u);
  EXPECT_EQ(Raw("Sixteen").size(), 64u);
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
  // Equal files would mean that the IV was reused.
  EXPECT_NE(Raw("A"), Raw("B"));
  std::string a, b;
  EXPECT_TRUE(FileManager::LoadFromFile("A", a));
  EXPECT_TRUE(FileManager::LoadFromFile("B", b));
  EXPECT_EQ(a, text);
  EXPECT_EQ(b, text);
}

TEST_F(FileManagerTest, NonAsciiTextRoundTrips) {
  // Splitting the literal ends the \x9C escape; otherwise the hex digits "be" of "ber" would join
  // it.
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
    // A previous value shows that the load really sets the result, even when it returns false.
    std::string result = "previous";
    EXPECT_FALSE(FileManager::LoadFromFile(name, result));
    EXPECT_EQ(result, "null");
    EXPECT_TRUE(log.lines().empty()) << name;
  }
}

TEST_F(FileManagerTest, UnreadableFilesGiveEmptyTextAndOneLine) {
  const std::string good = ProductionEncryption::EncryptString(std::string(40, 'z'), ProductionEncryption::key());
  std::string corrupted = good;
  // Two places are damaged: character 30 sits in the first ciphertext block, and size() - 3 is the
  // last data character of the 88, just before "==". The first garbles the text, the second the
  // final block with its padding.
  corrupted[30] = corrupted[30] == 'Q' ? 'R' : 'Q';
  corrupted[good.size() - 3] = corrupted[good.size() - 3] == 'A' ? 'B' : 'A';
  ProductionEncryption::Key other = ProductionEncryption::key();
  for (auto& b : other) b ^= 0x5A;
  std::array<uint8_t, 16> iv{};
  iv.fill(7);
  // The fixed IV makes this case repeatable, as the result of a wrong key otherwise varies with
  // the random IV.
  const std::string wrongKey =
      cipher_detail::EncryptWithIv("{\"collectedPoints\":123456,\"setDataFirstTime\":true,\"waveCount\":42}", other, iv);
  struct Case {
    const char* what;
    std::string contents;
  };
  // "AAAAAAAA" is valid Base64 but decodes to only 6 bytes, less than an IV. The space is put at a
  // group boundary, after 8 characters, and is still refused because no line break follows it.
  const Case cases[] = {
      {"empty file", ""},
      {"fewer than 16 bytes", "AAAAAAAA"},
      {"corrupted", corrupted},
      {"wrong key", wrongKey},
      {"not base64", "hello, zombies"},
      {"space inside", good.substr(0, 8) + " " + good.substr(8)},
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
  // Only the store moves to the blocked path; dir_ stays, so TearDown still removes the real
  // folder.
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

  // The switch belongs to Files, not to one call, so it is turned off again before the reads
  // below. TearDown also turns it off in case the test ends early.
  Files::SetFailBeforeRename(true);
  {
    Log::Capture log;
    EXPECT_FALSE(FileManager::WriteToFile("CollectionData", "{\"collectedPoints\":999}"));
    ExpectOneFailureLine(log, "Failed to write to ", "CollectionData");
  }
  Files::SetFailBeforeRename(false);

  // Raw bytes prove that the old file was not touched; a rewritten one would carry another IV.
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
  // A write must also succeed with the leftover still in the folder.
  ASSERT_TRUE(FileManager::WriteToFile("BuyData", "{\"skinID\":[1,2]}"));
  EXPECT_TRUE(FileManager::LoadFromFile("BuyData", result));
  EXPECT_EQ(result, "{\"skinID\":[1,2]}");
}

TEST_F(FileManagerTest, DeleteFile) {
  ASSERT_TRUE(FileManager::WriteToFile("WS", "{}"));
  // Stays open to the end: the two successful deletes must add nothing, so the one line expected
  // later belongs to Busy.
  Log::Capture log;
  EXPECT_TRUE(FileManager::DeleteFile("WS"));
  EXPECT_FALSE(fs::exists(Path("WS")));
  EXPECT_TRUE(FileManager::DeleteFile("WS"));  // already gone: still a success
  EXPECT_TRUE(log.lines().empty());

  fs::create_directory(Path("Busy"));
  // The file inside makes the folder non-empty, so deleting it must fail rather than remove its
  // contents.
  WriteRaw("Busy/inside", "x");
  EXPECT_FALSE(FileManager::DeleteFile("Busy"));
  ExpectOneFailureLine(log, "Failed to Delete ", "Busy");
  EXPECT_TRUE(fs::exists(Path("Busy/inside")));
}

TEST_F(FileManagerTest, NamesWithFolderPartsAreRefused) {
  // Lies beside the data folder, where a name with "../" or an absolute path would land if it were
  // accepted.
  const fs::path outside = fs::path(dir_).parent_path() / (fs::path(dir_).filename().string() + "-outside");
  const std::vector<std::string> names = {"", ".", "..", "sub/WP", "WP\n", "../" + outside.filename().string(),
                                          outside.string()};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Log::Capture log;
    EXPECT_FALSE(FileManager::WriteToFile(name, "{}"));
    std::string result = "previous";
    EXPECT_FALSE(FileManager::LoadFromFile(name, result));
    EXPECT_EQ(result, "");
    EXPECT_FALSE(FileManager::DeleteFile(name));
    // One error each for the write, the load and the delete.
    EXPECT_EQ(log.Count(LogLevel::Error), 3u);
  }
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_TRUE(Files::List().empty());
}

TEST_F(FileManagerTest, ReadsTextThatAnEditorOrOpensslLineBroke) {
  const std::string text = "{\"collectedPoints\":90000,\"setDataFirstTime\":true,\"waveCount\":14}";
  const std::string good = ProductionEncryption::EncryptString(text, ProductionEncryption::key());
  std::string wrapped;
  // The 64 bytes of text pad to 80, and with the IV make 96 bytes, or 128 characters: exactly two
  // full lines.
  for (std::size_t i = 0; i < good.size(); i += 64) wrapped += good.substr(i, 64) + "\n";
  for (const std::string& contents : {good + "\n", good + "\r\n", good + " \n", wrapped}) {
    WriteRaw("CollectionData", contents);
    Log::Capture log;
    std::string result;
    EXPECT_TRUE(FileManager::LoadFromFile("CollectionData", result)) << contents;
    EXPECT_EQ(result, text);
    EXPECT_TRUE(log.lines().empty());
  }
  // Writing stays one strict line.
  ASSERT_TRUE(FileManager::WriteToFile("CollectionData", text));
  EXPECT_EQ(Raw("CollectionData").find_first_of("\r\n \t"), std::string::npos);
}

// Refused before reading: a huge file, a link to an endless device, a pipe (which would block).
TEST_F(FileManagerTest, ReadsOnlyRegularFilesUpToOneMebibyte) {
  {
    const int fd = ::open(Path("Huge").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // 300 x 1048576 = 314572800, the size named in the expected message below.
    ASSERT_EQ(::ftruncate(fd, 300LL << 20), 0);  // sparse: nothing written
    ::close(fd);
  }
  fs::create_symlink("/dev/zero", Path("Zero"));
  ASSERT_EQ(::mkfifo(Path("Pipe").c_str(), 0600), 0);
  // 1048576 characters "A" decode to 786432 bytes, a multiple of 16, so this file passes the size,
  // Base64 and length checks and fails only at the padding. One more character in the next file
  // puts it over the cap.
  WriteRaw("AtTheLimit", std::string(FileManager::kMaxFileSize, 'A'));
  WriteRaw("OverTheLimit", std::string(FileManager::kMaxFileSize + 1, 'A'));
  struct Case {
    const char* name;
    const char* why;
  };
  // The reason is checked as well as the failure, so that each file is known to be refused by the
  // intended check.
  for (const Case& c : {Case{"Huge", "314572800 bytes, more than the limit of 1048576"},
                        Case{"OverTheLimit", "1048577 bytes, more than the limit of 1048576"},
                        Case{"Zero", "a character device"}, Case{"Pipe", "a pipe"},
                        // Read, then refused by the cipher: the cap lets it through.
                        Case{"AtTheLimit", "Bad padding"}}) {
    SCOPED_TRACE(c.name);
    Log::Capture log;
    std::string result = "previous";
    EXPECT_FALSE(FileManager::LoadFromFile(c.name, result));
    EXPECT_EQ(result, "");
    ExpectOneFailureLine(log, "Failed to read from ", c.name);
    EXPECT_TRUE(log.Contains(c.why)) << log.lines()[0].text;
  }
}

class SetAsideTest : public FileManagerTest {
 protected:
  // Names in the folder that were set aside from name.
  std::vector<std::string> AsideOf(const std::string& name) {
    std::vector<std::string> out;
    // The form is the name, ".unreadable-", eight digits, "T", six digits and an optional number.
    // The name goes into the pattern as it is, so pass only names without special regex
    // characters.
    const std::regex form(name + "\\.unreadable-[0-9]{8}T[0-9]{6}(-[0-9]+)?");
    for (const auto& e : fs::directory_iterator(dir_))
      if (std::regex_match(e.path().filename().string(), form)) out.push_back(e.path().filename().string());
    // The folder is listed in no fixed order.
    std::sort(out.begin(), out.end());
    return out;
  }
  // Encrypts correctly but under a key that differs from the build key in every byte, as a file
  // from another build would. The fixed IV gives the same bytes for the same text each time.
  static std::string WrongKeyText(const std::string& text) {
    ProductionEncryption::Key other = ProductionEncryption::key();
    for (auto& b : other) b ^= 0x5A;
    return cipher_detail::EncryptWithIv(text, other, std::array<uint8_t, 16>{});
  }
};

TEST_F(SetAsideTest, TheFirstWriteOverAFileThatFailedToReadMovesItAsideWithItsBytes) {
  // Refused for its size alone, before any decryption, yet it must be kept in full like the
  // others.
  const std::string big = std::string(FileManager::kMaxFileSize + 10, 'Q');
  struct Case {
    const char* what;
    std::string contents;
  };
  const Case cases[] = {
      {"another key", WrongKeyText("{\"collectedPoints\":90000,\"setDataFirstTime\":true,\"waveCount\":0}")},
      {"damaged", "not a record at all"},
      {"too large", big},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the copies of earlier cases, so that the count of one below belongs to this case.
    for (const auto& e : AsideOf("CollectionData")) fs::remove(Path(e));
    WriteRaw("CollectionData", c.contents);
    std::string result;
    ASSERT_FALSE(FileManager::LoadFromFile("CollectionData", result));
    EXPECT_TRUE(FileManager::IsMarkedUnreadable("CollectionData"));

    // Opened after the failed load, so the read error is not counted and the warning about the
    // move must be the only line.
    Log::Capture log;
    ASSERT_TRUE(FileManager::WriteToFile("CollectionData", "{\"collectedPoints\":32000}"));
    const auto aside = AsideOf("CollectionData");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(Raw(aside[0]), c.contents) << "the original bytes are kept";
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Warning);
    EXPECT_TRUE(log.Contains(Path("CollectionData") + " to " + Path(aside[0]))) << log.lines()[0].text;
    EXPECT_TRUE(FileManager::LoadFromFile("CollectionData", result));
    EXPECT_EQ(result, "{\"collectedPoints\":32000}");

    // Once replaced, later writes are ordinary.
    ASSERT_TRUE(FileManager::WriteToFile("CollectionData", "{\"collectedPoints\":1}"));
    // The count stays at one because the first write cleared the mark and this write just replaces
    // a good record.
    EXPECT_EQ(AsideOf("CollectionData").size(), 1u);
  }
}

TEST_F(SetAsideTest, OnlyFilesThatFailedToReadInThisRunAreMovedAside) {
  // Never read: an ordinary write replaces it (the game only writes over what it read).
  WriteRaw("WP", "garbage");
  // The contents are unreadable, but no load has failed, so there is no mark and the garbage is
  // overwritten without a copy.
  ASSERT_TRUE(FileManager::WriteToFile("WP", "{}"));
  EXPECT_TRUE(AsideOf("WP").empty());

  // Failed, then mended by hand and read again: nothing to keep.
  WriteRaw("WS", "garbage");
  std::string result;
  ASSERT_FALSE(FileManager::LoadFromFile("WS", result));
  ASSERT_TRUE(FileManager::WriteToFile("WS", "{}"));  // moved aside once
  ASSERT_EQ(AsideOf("WS").size(), 1u);
  WriteRaw("WS", "garbage again");
  ASSERT_FALSE(FileManager::LoadFromFile("WS", result));
  WriteRaw("WS", ProductionEncryption::EncryptString("{\"secondaryWeaponID\":9}", ProductionEncryption::key()));
  // This successful load clears the mark set by the failed one just before. Without that, the next
  // write would move a good record aside and the count would reach two.
  ASSERT_TRUE(FileManager::LoadFromFile("WS", result));
  ASSERT_TRUE(FileManager::WriteToFile("WS", "{}"));
  EXPECT_EQ(AsideOf("WS").size(), 1u);

  // Failed, then gone: nothing to move.
  WriteRaw("BuyData", "garbage");
  ASSERT_FALSE(FileManager::LoadFromFile("BuyData", result));
  // The file goes away behind the store's back, so the mark is still set when the write comes. The
  // write must succeed without a copy or a log line.
  fs::remove(Path("BuyData"));
  Log::Capture log;
  ASSERT_TRUE(FileManager::WriteToFile("BuyData", "{}"));
  EXPECT_TRUE(AsideOf("BuyData").empty());
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(SetAsideTest, AnEarlierCopyWithTheSameStampIsNeverReplaced) {
  // The rounds usually fall within the same second and so get the same stamp; the optional number
  // at the end of the name has to keep the copies apart.
  for (int round = 0; round < 3; ++round) {
    WriteRaw("Tutorial", "round " + std::to_string(round));
    std::string result;
    ASSERT_FALSE(FileManager::LoadFromFile("Tutorial", result));
    ASSERT_TRUE(FileManager::WriteToFile("Tutorial", "{}"));
  }
  std::vector<std::string> kept;
  for (const auto& a : AsideOf("Tutorial")) kept.push_back(Raw(a));
  std::sort(kept.begin(), kept.end());
  // Contents are compared instead of names, since the names depend on the clock.
  EXPECT_EQ(kept, (std::vector<std::string>{"round 0", "round 1", "round 2"}));
}

TEST_F(SetAsideTest, DeletingAnUnreadableFileMovesItAside) {
  std::string result;
  WriteRaw("CollectionData", "failed to read earlier");
  ASSERT_FALSE(FileManager::LoadFromFile("CollectionData", result));
  // Never read, but not readable now: say the tutorial reset under a build with another key.
  WriteRaw("BundleCollection", WrongKeyText("{\"weaponData\":[]}"));
  ASSERT_TRUE(FileManager::WriteToFile("BuyData", "{}"));
  // Deleting is stricter than overwriting: BundleCollection was never loaded, so the delete itself
  // has to find out that it cannot be read. A never-read file that is overwritten gets no copy.
  for (const char* name : {"CollectionData", "BundleCollection", "BuyData"}) EXPECT_TRUE(FileManager::DeleteFile(name));
  for (const char* name : {"CollectionData", "BundleCollection", "BuyData"}) EXPECT_FALSE(fs::exists(Path(name)));
  ASSERT_EQ(AsideOf("CollectionData").size(), 1u);
  EXPECT_EQ(Raw(AsideOf("CollectionData")[0]), "failed to read earlier");
  EXPECT_EQ(AsideOf("BundleCollection").size(), 1u);
  EXPECT_TRUE(AsideOf("BuyData").empty()) << "a readable record is deleted as before";
}

// A temporary is recognised by ".tmp." plus exactly six characters at the end of its name, and
// removed only when it is old enough.
TEST_F(FileManagerTest, OpeningTheFolderRemovesStaleTemporariesOfKilledWrites) {
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
  for (const char* name : {"CollectionData.tmp.a1B2c3", "BundleCollection.tmp.ZZZZZZ"}) {
    WriteRaw(name, std::string(1000, 'x'));
    // The time is set after the write, which would otherwise make the file recent again.
    fs::last_write_time(Path(name), old);
  }
  WriteRaw("WP.tmp.Fresh1", "a write in progress elsewhere");  // recent: left alone
  // These are just as old as the stale ones, so only their names save them: the first has no
  // suffix after ".tmp", the second has eight characters there, and the third is a plain record.
  for (const char* name : {"Notes.tmp", "Notes.tmp.toolong7", "CollectionData"}) {  // not temporaries
    WriteRaw(name, "keep");
    fs::last_write_time(Path(name), old);
  }
  std::string result;
  // Tutorial does not exist and the result does not matter. The files above are planted through
  // WriteRaw first, so they are already there when FileManager opens the folder.
  FileManager::LoadFromFile("Tutorial", result);  // the first use opens the folder
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir_)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"CollectionData", "Notes.tmp", "Notes.tmp.toolong7", "WP.tmp.Fresh1"}));
}

}  // namespace
}  // namespace gh

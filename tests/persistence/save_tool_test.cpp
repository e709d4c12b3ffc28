/*
 * Drives the save tool in-process through RunSaveTool, with string streams for its input and
 * output and a temporary folder as its data folder. Exit code 0 means done, 1 means the record or
 * folder stood in the way, and 2 means a bad command line or name. Several tests cross-check the
 * tool against the game's own load and save calls, so both must agree on the stored form. The last
 * test runs the built command through a shell.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "TestSupport.h"
#include "persistence/FileManager.h"
#include "persistence/tools/SaveTool.h"
#include "platform/core/Log.h"

namespace gh {
namespace {

// Keeps the output of the latest Run in out_ and err_ for the checks that follow it.
class SaveToolTest : public test::DataDirTest {
 protected:
  // Clears both streams first, so output needed after another Run has to be copied beforehand.
  int Run(std::vector<std::string> args, const std::string& input = "") {
    std::istringstream in(input);
    out_.str("");
    err_.str("");
    // {"get", "WP"} becomes {"--data-dir", dir_, "get", "WP"}. Arguments that already start with
    // the option pass unchanged, which lets a test leave out the command.
    if (!args.empty() && args[0] != "--data-dir") args.insert(args.begin(), {"--data-dir", dir_});
    return RunSaveTool(args, in, out_, err_);
  }
  // Counts newlines, so a message without a final newline would count as none.
  std::size_t ErrLines() const {
    const std::string e = err_.str();
    return static_cast<std::size_t>(std::count(e.begin(), e.end(), '\n'));
  }
  std::ostringstream out_, err_;
};

TEST_F(SaveToolTest, UsageErrorsExitTwoWithOneLine) {
  // The first case lacks the option's value; the others have an unknown command or too few or too
  // many names.
  const std::vector<std::vector<std::string>> cases = {
      {"--data-dir"}, {"frobnicate"}, {"get"}, {"get", "WP", "WS"}, {"list", "WP"}, {"put"}, {"delete"}};
  for (const auto& args : cases) {
    std::istringstream in;
    std::ostringstream out, err;
    std::vector<std::string> full = args;
    if (args[0] != "--data-dir") full.insert(full.begin(), {"--data-dir", dir_});
    EXPECT_EQ(RunSaveTool(full, in, out, err), 2) << args[0];
    const std::string e = err.str();
    EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << e;
  }
  // The folder is given but no command follows, which is a usage error too.
  EXPECT_EQ(Run({"--data-dir", dir_}), 2);
}

TEST_F(SaveToolTest, BadNamesAreRefused) {
  // Resolves to a sibling of the data folder, dir_ + "-x", so a put that escaped would leave a
  // file the last check can find.
  const std::string outsideName = "../" + std::filesystem::path(dir_).filename().string() + "-x";
  for (const std::string command : {"get", "put", "delete"}) {
    for (const std::string& name : {std::string(), std::string("."), std::string(".."), std::string("a/b"), outsideName,
                                   std::string("/etc/passwd"), std::string("WP\x1b[2J")}) {
      Log::Capture log;
      // The name alone must cause the refusal, hence code 2 even for put, which would otherwise go
      // on to judge its input.
      EXPECT_EQ(Run({command, name}, "{}"), 2) << command << " " << name;
      EXPECT_EQ(ErrLines(), 1u);
      EXPECT_EQ(err_.str().find('\x1b'), std::string::npos);  // shown escaped
      EXPECT_TRUE(log.lines().empty());
    }
  }
  EXPECT_TRUE(Files::List().empty());
  EXPECT_FALSE(std::filesystem::exists(dir_ + "-x"));
}

TEST_F(SaveToolTest, PutThenGetWritesWhatTheGameReads) {
  EXPECT_EQ(Run({"put", "CollectionData"}, "{ \"waveCount\": 3, \"collectedPoints\": 10 }\n"), 0) << err_.str();
  EXPECT_EQ(Run({"get", "CollectionData"}), 0);
  // The members come back in record order, with the missing setDataFirstTime filled in as false
  // and a newline added.
  EXPECT_EQ(out_.str(), "{\"collectedPoints\":10,\"setDataFirstTime\":false,\"waveCount\":3}\n");
  SaveDataManager::LoadCollectedPoints();
  EXPECT_EQ(SaveDataManager::CollectedPoints, 10);
  EXPECT_EQ(SaveDataManager::WaveCountCurrent, 3);

  // What "get" prints goes back in unchanged.
  const std::string printed = out_.str();
  // The printed text ends in that added newline, so put has to accept it and get must not print a
  // second one.
  EXPECT_EQ(Run({"put", "CollectionData"}, printed), 0);
  EXPECT_EQ(Run({"get", "CollectionData"}), 0);
  EXPECT_EQ(out_.str(), printed);

  EXPECT_EQ(Run({"put", "WeaponData7"}, "{\"weaponID\":7,\"isWeaponUnlocked\":true}"), 0);
  EXPECT_EQ(SaveDataManager::LoadSavedJson(7)->isWeaponUnlocked, true);
  EXPECT_EQ(Run({"put", "Notes"}, "free text \xE2\x98\xA0"), 0);  // not a record name: kept as given
  EXPECT_EQ(Run({"get", "Notes"}), 0);
  EXPECT_EQ(out_.str(), "free text \xE2\x98\xA0\n");
}

// The name is valid here and the content is not, so the code is 1, not 2. Comparing raw bytes
// shows that a refused put leaves the stored file untouched.
TEST_F(SaveToolTest, PutRefusesTextThatIsNotTheRecord) {
  ASSERT_EQ(Run({"put", "WP"}, "{\"primaryWeaponID\":5,\"secondaryWeaponID\":0}"), 0);
  const std::string before = Raw("WP");
  for (const char* text : {"", "null", "{\"primaryWeaponID\":\"5\"}", "[1,2]", "{"}) {
    EXPECT_EQ(Run({"put", "WP"}, text), 1) << text;
    EXPECT_EQ(ErrLines(), 1u);
  }
  EXPECT_EQ(Raw("WP"), before);
}

TEST_F(SaveToolTest, GetSaysWhyAFileIsUnreadable) {
  WriteRaw("BuyData", "not an encrypted record");
  // WriteToFile accepts text that does not fit the record, which makes it possible to store a file
  // that decrypts but fails as CollectionData.
  ASSERT_TRUE(FileManager::WriteToFile("CollectionData", "{\"collectedPoints\":\"90000\"}"));
  // Reading /dev/zero never reaches an end, so the tool has to refuse the file by its kind before
  // reading it.
  std::filesystem::create_symlink("/dev/zero", Path("WP"));
  struct Case {
    const char* name;
    const char* why;
    const char* printed;  // the decrypted text, shown so it can be mended
  };
  for (const Case& c : {Case{"BuyData", "BuyData is unreadable: The text is not valid Base64", ""},
                        Case{"CollectionData",
                             "CollectionData is unreadable: CollectionData: member \"collectedPoints\": expected an integer",
                             "{\"collectedPoints\":\"90000\"}\n"},
                        Case{"WP", "WP is unreadable: Refused to read", ""}}) {
    SCOPED_TRACE(c.name);
    Log::Capture log;
    EXPECT_EQ(Run({"get", c.name}), 1);
    EXPECT_EQ(ErrLines(), 1u);
    // A substring match, because the WP message goes on with the path and the kind of file.
    EXPECT_NE(err_.str().find(c.why), std::string::npos) << err_.str();
    EXPECT_EQ(out_.str(), c.printed);
    EXPECT_TRUE(log.lines().empty()) << "the tool's own line says it";
  }
  // A file that does not exist gets its own message, distinct from an unreadable one.
  EXPECT_EQ(Run({"get", "Tutorial"}), 1);
  EXPECT_EQ(err_.str(), "gatehold-save: no file " + Path("Tutorial") + "\n");
}

TEST_F(SaveToolTest, ListShowsWhichFilesTheGameCannotUse) {
  SaveDataManager::SaveTutorialData();
  ASSERT_TRUE(FileManager::WriteToFile("Tutorial", "not even JSON"));  // never examined by the game
  ASSERT_TRUE(FileManager::WriteToFile("BundleCollection", "{\"weaponData\":[{\"weaponID\":1,\"reloadTime\":\"1\"}]}"));
  WriteRaw("CollectionData", "damaged");
  WriteRaw("CollectionData.unreadable-20250101T120000", "damaged before");
  WriteRaw("WP.tmp.abcDEF", "half");
  // With false the selection goes to WS, which leaves the name WP free for the link made next.
  SaveDataManager::SaveWeaponSelectionPrimarySecondary(2, false);
  std::filesystem::create_symlink("/dev/zero", Path("WP"));
  std::filesystem::create_directory(Path("logs"));
  // Unreadable entries do not make the listing itself fail.
  EXPECT_EQ(Run({"list"}), 0);
  // Entries are sorted by name, with a tab before any remark. The temporary file and the logs
  // folder are left out, while the set-aside file is listed without being examined as a record.
  EXPECT_EQ(out_.str(),
            "BundleCollection\tunreadable: BundleCollection: member \"weaponData[0].reloadTime\": expected a number\n"
            "CollectionData\tunreadable: The text is not valid Base64\n"
            "CollectionData.unreadable-20250101T120000\tset aside\n"
            "Tutorial\n"
            "WP\tunreadable: Refused to read '" + Path("WP") + "': a character device\n"
            "WS\n");
}

TEST_F(SaveToolTest, ListAndDelete) {
  SaveDataManager::SaveTutorialData();
  SaveDataManager::SaveWeaponSelectionPrimarySecondary(1, true);
  EXPECT_EQ(Run({"list"}), 0);
  EXPECT_EQ(out_.str(), "Tutorial\nWP\n");
  EXPECT_EQ(Run({"delete", "WP"}), 0);
  // Deleting a record that is already gone succeeds.
  EXPECT_EQ(Run({"delete", "WP"}), 0);
  EXPECT_EQ(Run({"list"}), 0);
  EXPECT_EQ(out_.str(), "Tutorial\n");
}

// While the game holds the data folder the tool reads but does not write; a lock file nobody
// holds (a killed game's) stops nothing.
TEST_F(SaveToolTest, WritesWaitForTheGameToLetGoOfTheFolder) {
  ASSERT_EQ(Run({"put", "WP"}, "{\"primaryWeaponID\":5,\"secondaryWeaponID\":0}"), 0) << err_.str();
  const std::string before = Raw("WP");
  // A game's lock: its own open file, as another process has.
  const int game = ::open(Path(Files::kLockFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(game, 0);
  // flock ties a lock to the open file, not the process, so this descriptor blocks the tool even
  // though both run in one process. LOCK_NB makes the test fail at once, not hang, if the put
  // above still held the lock.
  ASSERT_EQ(::flock(game, LOCK_EX | LOCK_NB), 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"put", "WP"}, std::vector<std::string>{"delete", "WP"}}) {
    SCOPED_TRACE(args[0]);
    EXPECT_EQ(Run(args, "{\"primaryWeaponID\":1,\"secondaryWeaponID\":0}"), 1);
    EXPECT_EQ(ErrLines(), 1u);
    EXPECT_NE(err_.str().find("the game is running on " + dir_), std::string::npos) << err_.str();
    EXPECT_EQ(Raw("WP"), before);
  }
  // Reading needs no lock, so get and list work while the game holds the folder.
  EXPECT_EQ(Run({"get", "WP"}), 0) << err_.str();
  EXPECT_EQ(Run({"list"}), 0);
  EXPECT_EQ(out_.str(), "WP\n") << "the lock file is no record";
  EXPECT_EQ(Run({"get", Files::kLockFileName}), 2);
  ::close(game);

  // Closing the descriptor released the lock, so the same delete now succeeds although the lock
  // file is still there.
  EXPECT_EQ(Run({"delete", "WP"}), 0) << err_.str();
  EXPECT_FALSE(std::filesystem::exists(Path("WP")));
  EXPECT_TRUE(std::filesystem::exists(Path(Files::kLockFileName)));
}

// The installed command end to end: exit codes and stdin/stdout.
TEST_F(SaveToolTest, CommandLine) {
  const std::string tool = GATEHOLD_SAVE_TOOL;
  // std::system returns a wait status, not an exit code: an exit with 2 has to be unpacked with
  // WEXITSTATUS. A command ended by a signal gives -1, which matches no expected code.
  auto exitCode = [](const std::string& cmd) {
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  const std::string dd = " --data-dir '" + dir_ + "' ";
  // A pipeline's status is that of its last command, here the tool. The '%s' format passes the
  // JSON on unchanged and without a newline.
  EXPECT_EQ(exitCode("printf '%s' '{\"skinID\":[3,1]}' | '" + tool + "'" + dd + "put BuyData"), 0);
  std::FILE* p = ::popen(("'" + tool + "'" + dd + "get BuyData").c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[256] = {};
  const std::size_t n = std::fread(buf, 1, sizeof buf - 1, p);
  // pclose waits for the tool and returns its wait status, where 0 means a normal exit with code
  // 0.
  EXPECT_EQ(::pclose(p), 0);
  EXPECT_EQ(std::string(buf, n), "{\"skinID\":[3,1]}\n");
  EXPECT_EQ(exitCode("'" + tool + "'" + dd + "get ../BuyData 2>/dev/null"), 2);
  // This is well-formed Base64, unlike the raw texts in the tests above, so the refusal has to
  // come from a later step of reading.
  WriteRaw("WS", "AAAA");
  EXPECT_EQ(exitCode("'" + tool + "'" + dd + "get WS 2>/dev/null"), 1);
}

}  // namespace
}  // namespace gh

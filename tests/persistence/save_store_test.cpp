// The background save store: real files in a temporary folder, the real writer thread, and
// child processes killed with SIGKILL where a crash matters. Nothing here waits on a clock:
// tests wait on the store's flush, on its idle writer or on a pipe from the child.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "persistence/FileManager.h"
#include "persistence/SaveDataManager.h"
#include "persistence/SaveStore.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Trace.h"

namespace gh {
namespace {

namespace fs = std::filesystem;
using S = SaveDataManager;

const std::string kOld = "{\"collectedPoints\":100,\"setDataFirstTime\":true,\"waveCount\":3}";

// What LoadFromFile answers: the text, or "(missing)".
std::string Read(const std::string& name) {
  std::string text;
  if (FileManager::LoadFromFile(name, text)) return text;
  return text == "null" ? "(missing)" : "(unreadable)";
}

int CountEvents(const std::vector<std::string>& trace, const std::string& event, const std::string& file) {
  int n = 0;
  for (const auto& line : trace)
    if (line.find("\"event\":\"" + event + "\"") != std::string::npos &&
        line.find("\"file\":\"" + file + "\"") != std::string::npos)
      ++n;
  return n;
}

class SaveStoreTest : public test::DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    Trace::CaptureTo(&trace_);
    SaveStore::Start();
  }
  void TearDown() override {
    SaveStore::Stop();
    Trace::CaptureTo(nullptr);
    DataDirTest::TearDown();
  }
  // The record as it is on disk, ignoring anything pending.
  std::string OnDisk(const std::string& name) {
    SaveStore::Stop();
    std::string text = Read(name);
    SaveStore::Start();
    return text;
  }
  std::vector<std::string> trace_;
};

// Writes ("w:TEXT") and deletes ("d") of one record, queued while the writer is held: every
// read answers what the last one asked for, the disk keeps the old state until the writer
// runs, and then holds the same. Writes queued behind a write coalesce; a delete keeps its
// place between them.
TEST_F(SaveStoreTest, ReadsAnswerFromPendingWritesAndDeletesKeepTheirPlace) {
  struct Case {
    const char* what;
    bool oldFile;
    std::vector<std::string> ops;
    std::string expected;
    long long jobs;  // files written or deleted
    int written;     // save_written events
  };
  const std::vector<Case> cases = {
      {"one write", true, {"w:{\"a\":1}"}, "{\"a\":1}", 1, 1},
      {"writes coalesce", true, {"w:{\"a\":1}", "w:{\"a\":2}", "w:{\"a\":3}"}, "{\"a\":3}", 1, 1},
      {"a delete", true, {"d"}, "(missing)", 1, 0},
      {"write then delete", true, {"w:{\"a\":1}", "d"}, "(missing)", 2, 1},
      {"delete then write", false, {"d", "w:{\"a\":1}"}, "{\"a\":1}", 2, 1},
      {"a delete splits the coalescing", true, {"w:{\"a\":1}", "d", "w:{\"a\":2}", "w:{\"é\":3}"}, "{\"é\":3}", 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaveStore::Stop();
    fs::remove(Path("Rec"));
    if (c.oldFile) {
      ASSERT_TRUE(FileManager::WriteToFile("Rec", kOld));
    }
    const std::string oldRaw = c.oldFile ? Raw("Rec") : "";
    SaveStore::Start();
    trace_.clear();
    const long long jobsBefore = SaveStore::jobsDone();

    SaveStore::HoldForTest(true);
    for (const std::string& op : c.ops) {
      if (op == "d")
        EXPECT_TRUE(FileManager::DeleteFile("Rec"));
      else
        EXPECT_TRUE(FileManager::WriteToFile("Rec", op.substr(2)));
    }
    EXPECT_EQ(Read("Rec"), c.expected) << "a read sees the last save";
    EXPECT_EQ(SaveStore::jobsDone(), jobsBefore) << "nothing ran while held";
    if (c.oldFile)
      EXPECT_EQ(Raw("Rec"), oldRaw) << "the disk waits for the writer";
    else
      EXPECT_FALSE(fs::exists(Path("Rec")));
    SaveStore::HoldForTest(false);
    SaveStore::Flush();

    EXPECT_EQ(SaveStore::jobsDone() - jobsBefore, c.jobs);
    EXPECT_EQ(CountEvents(trace_, "save_written", "Rec"), c.written);
    EXPECT_EQ(OnDisk("Rec"), c.expected);
  }
}

// The game's own saves: the bundle and the points read back through SaveDataManager before
// they reach the disk, and ten point saves in a row write the file once.
TEST_F(SaveStoreTest, GameSavesReadBackBeforeTheyReachTheDisk) {
  SaveStore::HoldForTest(true);
  for (int id = 0; id < 14; ++id) {
    auto w = std::make_shared<WeaponData>();
    w->weaponID = id;
    w->damage = 40 + id;
    S::SaveWeaponData(w);
  }
  for (int i = 0; i < 10; ++i) S::AddPoints(50);
  EXPECT_FALSE(fs::exists(Path("BundleCollection")));
  EXPECT_FALSE(fs::exists(Path("CollectionData")));

  test::ResetSaveState();
  S::LoadCollectedPoints();
  EXPECT_EQ(S::CollectedPoints, 500);
  WeaponDataPtr w = S::LoadSavedWeaponData(13);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->damage, 53);
  EXPECT_EQ(S::bundleCollection->weaponData->size(), 14u);

  SaveStore::HoldForTest(false);
  SaveStore::Flush();
  EXPECT_EQ(CountEvents(trace_, "save_written", "CollectionData"), 1);
  EXPECT_EQ(CountEvents(trace_, "save_written", "BundleCollection"), 1);
  test::ResetSaveState();
  SaveStore::Stop();  // read the disk itself
  S::LoadCollectedPoints();
  EXPECT_EQ(S::CollectedPoints, 500);
  EXPECT_EQ(S::LoadBundleCollection().weaponData->size(), 14u);
}

// The writer never logs or traces: a failed write is reported on the frame thread, at the
// next frame or at a flush, in the same words and event as a write on the caller's thread.
TEST_F(SaveStoreTest, AFailedBackgroundWriteIsReportedOnTheFrameThread) {
  for (const bool byFrame : {true, false}) {
    SCOPED_TRACE(byFrame ? "next frame" : "flush");
    fs::create_directories(Path("WP") + "/blocker");  // a folder with something in it: the rename fails
    trace_.clear();
    Log::Capture log;
    EXPECT_TRUE(FileManager::WriteToFile("WP", "{\"primaryWeaponID\":3,\"secondaryWeaponID\":0}"));
    SaveStore::WaitIdleForTest();
    EXPECT_TRUE(log.lines().empty()) << "reported by the writer thread";
    EXPECT_EQ(CountEvents(trace_, "save_failed", "WP"), 0);

    if (byFrame)
      Engine::Frame(0.02f);
    else
      SaveStore::Flush();
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
    EXPECT_EQ(log.lines()[0].text.rfind("Failed to write to " + Path("WP") + " with exception: ", 0), 0u)
        << log.lines()[0].text;
    EXPECT_EQ(CountEvents(trace_, "save_failed", "WP"), 1);
    EXPECT_EQ(CountEvents(trace_, "save_written", "WP"), 0);
    EXPECT_EQ(Read("WP"), "(missing)") << "nothing pending once it failed";
    fs::remove_all(Path("WP"));
  }
}

// Texts that can never be stored fail at once, as before, and leave nothing pending.
TEST_F(SaveStoreTest, ATextThatCannotBeStoredFailsAtOnce) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"not UTF-8", "{\"a\":\"\xC3\x28\"}"},
      {"too large", std::string(FileManager::kMaxFileSize, 'x')},
  };
  ASSERT_TRUE(FileManager::WriteToFile("Rec", kOld));
  SaveStore::Flush();
  for (const auto& [what, text] : cases) {
    SCOPED_TRACE(what);
    trace_.clear();
    Log::Capture log;
    EXPECT_FALSE(FileManager::WriteToFile("Rec", text));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text.rfind("Failed to write to " + Path("Rec") + " with exception: ", 0), 0u);
    EXPECT_EQ(CountEvents(trace_, "save_failed", "Rec"), 1);
    EXPECT_EQ(Read("Rec"), kOld);
  }
}

// App pause, a scene load and quit each put every queued save on disk before they return.
TEST_F(SaveStoreTest, PauseSceneLoadAndQuitFlush) {
  SceneManager::Register(77, "SaveStoreFlush", [](Scene&) {});
  const std::vector<std::pair<const char*, void (*)()>> hooks = {
      {"app pause", [] { Engine::SendAppPause(true); }},
      {"scene load", [] { SceneManager::LoadNow(77); }},
      {"quit", [] { Engine::Shutdown(); }},
  };
  int n = 0;
  for (const auto& [what, hook] : hooks) {
    SCOPED_TRACE(what);
    SaveStore::HoldForTest(true);  // the writer runs only when something flushes
    const std::string text = "{\"n\":" + std::to_string(++n) + "}";
    ASSERT_TRUE(FileManager::WriteToFile("Rec", text));
    ASSERT_TRUE(FileManager::DeleteFile("Gone"));
    trace_.clear();
    hook();
    EXPECT_EQ(CountEvents(trace_, "save_written", "Rec"), 1) << "reported by the flush";
    SaveStore::HoldForTest(false);
    EXPECT_EQ(OnDisk("Rec"), text);
  }
  Engine::SendAppPause(false);
  SceneManager::Unload();
}

// Headless runs replay to the same trace: a frame's saves reach the disk, coalesced, and are
// reported as that frame ends, however fast the writer is.
TEST_F(SaveStoreTest, EachFrameReportsAFramesSavesAsItEnds) {
  SaveStore::Stop();
  SaveStore::Start(SaveStore::Reports::EachFrame);
  for (int frame = 1; frame <= 3; ++frame) {
    SCOPED_TRACE(frame);
    trace_.clear();
    const long long jobsBefore = SaveStore::jobsDone();
    for (int i = 0; i < frame; ++i)
      ASSERT_TRUE(FileManager::WriteToFile("Rec", "{\"frame\":" + std::to_string(frame) + ",\"i\":" + std::to_string(i) + "}"));
    const std::string last = "{\"frame\":" + std::to_string(frame) + ",\"i\":" + std::to_string(frame - 1) + "}";
    EXPECT_EQ(Read("Rec"), last);
    EXPECT_EQ(SaveStore::jobsDone(), jobsBefore) << "the writer waits for the frame's end";
    EXPECT_EQ(CountEvents(trace_, "save_written", "Rec"), 0);
    Engine::Frame(0.02f);
    EXPECT_EQ(SaveStore::jobsDone() - jobsBefore, 1);
    EXPECT_EQ(CountEvents(trace_, "save_written", "Rec"), 1);
    EXPECT_EQ(OnDisk("Rec"), last);  // restarts the store in the window's mode
    SaveStore::Stop();
    SaveStore::Start(SaveStore::Reports::EachFrame);
  }
}

// A record that failed to read is moved aside, byte for byte, by the writer before the first
// write or delete replaces it, and only once.
TEST_F(SaveStoreTest, AnUnreadableRecordIsSetAsideBeforeTheFirstBackgroundChange) {
  for (const bool byDelete : {false, true}) {
    SCOPED_TRACE(byDelete ? "delete" : "write");
    WriteRaw("CollectionData", "not a record");
    Log::Capture log;
    trace_.clear();
    if (!byDelete) {
      S::LoadCollectedPoints();  // fails: the file is now known unreadable
      S::CollectedPoints = 0;
      S::AddPoints(5);
      S::AddPoints(5);
    } else {
      // Never read in this run: the writer finds it unreadable itself.
      FileManager::DeleteFile("CollectionData");
    }
    SaveStore::Flush();
    EXPECT_EQ(CountEvents(trace_, "save_set_aside", "CollectionData"), 1);
    std::vector<std::string> aside;
    for (const auto& e : fs::directory_iterator(dir_))
      if (FileManager::IsSetAsideName(e.path().filename().string())) aside.push_back(e.path().string());
    ASSERT_EQ(aside.size(), 1u);
    std::string kept;
    ASSERT_TRUE(Files::ReadPath(aside[0], kept));
    EXPECT_EQ(kept, "not a record");
    EXPECT_TRUE(log.Contains("Moved unreadable " + Path("CollectionData") + " to " + aside[0]));
    EXPECT_EQ(OnDisk("CollectionData"),
              byDelete ? "(missing)" : "{\"collectedPoints\":10,\"setDataFirstTime\":false,\"waveCount\":0}");
    fs::remove(aside[0]);
    fs::remove(Path("CollectionData"));
  }
}

// ---- Crashes: a child process saves with the store running and is killed. ----

// The child's end: 0 when it got there, anything else a failure inside the child.
[[noreturn]] void ChildExit(bool ok) { ::_exit(ok ? 0 : 3); }

class SaveStoreCrashTest : public test::DataDirTest {
 protected:
  // Forks; the child runs body and never returns. The parent gets the child's pid.
  template <class Body>
  pid_t Child(Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      body();
      ChildExit(false);
    }
    return pid;
  }
  static int Wait(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
  }
  std::vector<std::string> Temporaries() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_))
      if (FileManager::IsTemporaryName(e.path().filename().string())) out.push_back(e.path().string());
    return out;
  }
};

// Once Save... has returned and a flush has run, nothing is lost however the process ends.
TEST_F(SaveStoreCrashTest, NothingIsLostWhenKilledAfterTheFlush) {
  for (const bool sigkill : {false, true}) {
    SCOPED_TRACE(sigkill ? "kill -9" : "_exit");
    test::ResetSaveState();
    ASSERT_TRUE(FileManager::WriteToFile("BuyData", "{\"skinID\":[1]}"));
    const pid_t pid = Child([&] {
      SaveStore::Start();
      for (int id = 0; id < 14; ++id) {
        auto w = std::make_shared<WeaponData>();
        w->weaponID = id;
        w->weaponXP = 100 + id;
        S::SaveWeaponData(w);
      }
      for (int i = 0; i < 20; ++i) S::AddPoints(50);
      S::SaveWeaponSelectionPrimarySecondary(4, true);
      FileManager::DeleteFile("BuyData");
      SaveStore::Flush();
      if (sigkill) ::kill(::getpid(), SIGKILL);
      ChildExit(true);
    });
    const int status = Wait(pid);
    if (sigkill) {
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    } else {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    test::ResetSaveState();
    S::LoadCollectedPoints();
    EXPECT_EQ(S::CollectedPoints, 1000);
    const BundleCollection bundle = S::LoadBundleCollection();
    ASSERT_TRUE(bundle.weaponData.has_value());
    ASSERT_EQ(bundle.weaponData->size(), 14u);
    EXPECT_EQ(bundle.weaponData->back()->weaponXP, 113);
    auto wp = S::LoadSelectionData(true);
    ASSERT_TRUE(wp.has_value());
    EXPECT_EQ(wp->primaryWeaponID, 4);
    EXPECT_EQ(Read("BuyData"), "(missing)");
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
  }
}

int g_pipe = -1;

// Killed while the writer holds a complete temporary file it has not renamed yet: the record
// reads exactly as before (or stays absent), never damaged.
TEST_F(SaveStoreCrashTest, KilledMidWriteTheRecordReadsAsBefore) {
  for (const bool hadRecord : {true, false}) {
    SCOPED_TRACE(hadRecord ? "old record" : "no record yet");
    if (hadRecord) {
      ASSERT_TRUE(FileManager::WriteToFile("CollectionData", kOld));
    }
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string next = "{\"collectedPoints\":999,\"setDataFirstTime\":true,\"waveCount\":9}";
    const pid_t pid = Child([&] {
      ::close(fds[0]);
      g_pipe = fds[1];
      Files::SetBeforeRenameHook([](const std::string&) {
        const char c = 'r';
        (void)!::write(g_pipe, &c, 1);
        for (;;) ::pause();  // parked here until the parent kills the process
      });
      SaveStore::Start();
      FileManager::WriteToFile("CollectionData", next);
      SaveStore::Flush();
      ChildExit(false);  // never reached
    });
    ::close(fds[1]);
    char c = 0;
    ASSERT_EQ(::read(fds[0], &c, 1), 1) << "the child never reached the rename";
    ::close(fds[0]);
    // The new text is complete in its temporary file: the kill lands mid-replace.
    const auto temps = Temporaries();
    ASSERT_EQ(temps.size(), 1u);
    ::kill(pid, SIGKILL);
    const int status = Wait(pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;

    EXPECT_EQ(Read("CollectionData"), hadRecord ? kOld : "(missing)");
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
  }
}

// Killed at whatever point the writer has reached while it writes one version after another:
// the record is always a whole version.
TEST_F(SaveStoreCrashTest, KilledAtAnyPointTheRecordIsAWholeVersion) {
  auto version = [](int v) {
    // Large enough that a write takes a while: about 40 KB once encrypted.
    return "{\"v\":" + std::to_string(v) + ",\"pad\":\"" + std::string(30000, char('a' + v % 26)) + "\"}";
  };
  ASSERT_TRUE(FileManager::WriteToFile("Rec", version(0)));
  for (const int wait : {1, 2, 5, 9, 17, 33}) {
    SCOPED_TRACE(wait);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = Child([&] {
      ::close(fds[0]);
      SaveStore::Start();
      for (int v = 1;; ++v) {
        FileManager::WriteToFile("Rec", version(v));
        const char c = 'q';
        (void)!::write(fds[1], &c, 1);  // the parent kills at some point during the flush
        SaveStore::Flush();
      }
    });
    ::close(fds[1]);
    char c = 0;
    for (int i = 0; i < wait; ++i) ASSERT_EQ(::read(fds[0], &c, 1), 1);
    ::kill(pid, SIGKILL);
    Wait(pid);
    // Version k was queued before its byte was sent, and k - 1 was flushed before k was queued;
    // the child may have queued one more than it announced.
    int sent = wait;
    while (::read(fds[0], &c, 1) == 1) ++sent;
    ::close(fds[0]);

    std::string text;
    ASSERT_TRUE(FileManager::LoadFromFile("Rec", text)) << "damaged after a kill";
    const std::size_t comma = text.find(',');
    ASSERT_NE(comma, std::string::npos);
    const int v = std::stoi(text.substr(5, comma - 5));
    EXPECT_LE(v, sent + 1) << "a version never queued";
    EXPECT_GE(v, sent - 1) << "a flushed version lost";
    EXPECT_EQ(text, version(v));
  }
}

}  // namespace
}  // namespace gh

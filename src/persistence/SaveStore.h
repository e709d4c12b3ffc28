#pragma once
// Saves without file I/O on the frame thread. While the store runs, FileManager's writes and
// deletes only queue their record text; one writer thread encrypts it and writes it (temporary
// file, fsync, rename), in the order queued. A write queued while an earlier write of the same
// file still waits replaces that one's text: the latest wins and the file is written once.
// Reads answer from the pending text, so a load always sees the last save.
//
// The outcomes (the failure log lines, save_written, save_failed, save_set_aside) are reported
// on the frame thread: at the start of the next frame, or by Flush. Flush runs on app pause,
// after every scene load and at quit. Until Start, and after Stop, FileManager works on the
// caller's thread as before (the save tool, most tests).
//
// A fixed-step run (headless) must trace the same every time, so there the writer waits for
// the end of each frame, writes what the frame saved (coalesced) and the frame reports it.
//
// Frame thread only, apart from the writer itself.
#include <cstdint>
#include <string>
#include <string_view>

namespace gh {

class SaveStore {
 public:
  enum class Reports : uint8_t {
    WhenWritten,  // the writer starts at once; outcomes reported by the first frame after
    EachFrame,    // the frame's saves are written and reported as the frame ends
  };
  // Warms the cipher's random generator on this thread and the writer's, starts the writer and
  // joins the engine's services. Nothing happens when it already runs.
  static void Start(Reports reports = Reports::WhenWritten);
  // Flushes, then ends the writer.
  static void Stop();
  static bool running();

  // Returns once everything queued so far is on disk or has failed, and is reported.
  static void Flush();
  // Reports what the writer has finished since the last call.
  static void ReportFinished();

  // FileManager's side. path is the full path; the writer never looks at the data folder
  // setting, which may change meanwhile.
  static void QueueWrite(std::string_view name, std::string path, std::string_view text, bool setAsideFirst);
  static void QueueDelete(std::string_view name, std::string path, bool setAsideFirst);
  enum class Pending : uint8_t { None, Write, Delete };
  // The last queued or running job for path; for a write, *text gets its text.
  static Pending Find(const std::string& path, std::string* text);

  // Tests: while held the writer takes no job, unless a flush (or Stop) asks for them.
  static void HoldForTest(bool on);
  // Tests: returns once the writer is idle, without reporting anything. Not while held.
  static void WaitIdleForTest();
  // Files actually written or deleted (coalesced writes count once).
  static long long jobsDone();
};

}  // namespace gh

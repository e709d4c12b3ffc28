#pragma once
// The encrypted file store: one record text per file in the data folder (gh::Files), each
// encrypted by ProductionEncryption. No error escapes: every failure is one error line in the
// log with the full path, and a false result.
//
// A file that failed to read in this run is never written over or deleted unread: the first
// write (or delete) moves it aside to "<name>.unreadable-<UTC yyyymmddThhmmss>" first, so a
// damaged record, one from a build with another key, or one a newer build wrote can still be
// recovered by hand.
#include <cstddef>
#include <string>
#include <string_view>

namespace gh {

class FileManager {
 public:
  // Sizes the calling thread's buffers for writing records and sets up its cipher, so that a
  // save in the middle of play takes no heap memory. Never throws.
  static void ReserveWriteBuffers();
  // [Limit: <= 1 MiB] a save file; anything larger, or not a regular file, is refused unread.
  static constexpr std::size_t kMaxFileSize = std::size_t(1) << 20;
  // Leftovers of a write killed before its rename, older than this, are removed.
  static constexpr int kStaleTemporarySeconds = 60;

  // A save file name: a plain name with no folder part and no control characters, not "." or
  // "..", not empty.
  static bool IsValidFileName(std::string_view fileName);
  static std::string PathOf(std::string_view fileName);

  // Encrypts and writes the whole file. A failed write leaves the old file as it was: the new
  // text goes to a temporary file that replaces the old one only once it is complete.
  static bool WriteToFile(std::string_view fileName, std::string_view fileContents);
  // True with the decrypted text. No file: result "null", false, nothing logged.
  // A file that cannot be read, decoded or decrypted, is not a regular file or is larger than
  // kMaxFileSize: result empty, false, one log line, and the file counts as unreadable.
  static bool LoadFromFile(std::string_view fileName, std::string& result);
  // True unless the deletion failed; deleting a missing file succeeds. An unreadable file is
  // moved aside instead.
  static bool DeleteFile(std::string_view a_FileName);

  // For a text that decrypted but is not the record its file should hold: one log line in the
  // read-failure wording with why, and the file counts as unreadable.
  static void ReportUnreadable(std::string_view fileName, std::string_view why);
  static bool IsMarkedUnreadable(std::string_view fileName);

  // Reads and decrypts without logging or marking anything (for tools).
  enum class ReadStatus { Ok, Missing, Unreadable };
  static ReadStatus Examine(std::string_view fileName, std::string& text, std::string& why);

  // Called by every operation above; does its work once per data folder: forgets the
  // unreadable marks of another folder and removes stale temporary files of killed writes.
  static void OpenDataFolder();
  // True for "NAME.tmp.XXXXXX", the temporary form of a write.
  static bool IsTemporaryName(std::string_view fileName);
  // True for "NAME.unreadable-yyyymmddThhmmss" (and its "-N" forms).
  static bool IsSetAsideName(std::string_view fileName);
};

}  // namespace gh

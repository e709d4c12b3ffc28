#pragma once
// The encrypted file store: one record text per file in the data folder (gh::Files), each
// encrypted by ProductionEncryption. No error escapes: every failure is one error line in the
// log with the full path, and a false result.
#include <string>
#include <string_view>

namespace gh {

class FileManager {
 public:
  // A save file name: a plain name with no folder part and no control characters, not "." or
  // "..", not empty.
  static bool IsValidFileName(std::string_view fileName);
  static std::string PathOf(std::string_view fileName);

  // Encrypts and writes the whole file. A failed write leaves the old file as it was: the new
  // text goes to a temporary file that replaces the old one only once it is complete.
  static bool WriteToFile(std::string_view fileName, std::string_view fileContents);
  // True with the decrypted text. No file: result "null", false, nothing logged.
  // A file that cannot be read, decoded or decrypted: result empty, false, one log line.
  static bool LoadFromFile(std::string_view fileName, std::string& result);
  // True unless the deletion failed; deleting a missing file succeeds.
  static bool DeleteFile(std::string_view a_FileName);
};

}  // namespace gh

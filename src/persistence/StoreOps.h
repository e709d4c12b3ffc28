#pragma once
// The file work of one write or delete, kept apart from its reporting: the save store's writer
// thread does the work and the frame thread reports it, since the log and the trace are not
// thread-safe. FileManager uses the same two halves on the caller's thread when the store is
// not running, so both ways log and trace exactly the same.
#include <cstdint>
#include <string>
#include <string_view>

namespace gh::store_ops {

enum class Op : uint8_t { Write, Delete };

struct Outcome {
  Op op = Op::Write;
  bool ok = false;
  std::string name;     // file name in the data folder
  std::string path;     // its full path
  std::string error;    // why it failed
  std::string asideTo;  // full path an unreadable file was moved to first, when one was
  bool asideOwed = false;  // the unreadable file is still in place: the next write or delete moves it first
};

// Why a text cannot be written (not UTF-8, or too large once encrypted); empty when it can.
std::string CheckText(std::string_view text);

// File system and cipher only: safe on any thread. setAsideFirst: the file at path is known to
// be unreadable and is moved aside before anything replaces or removes it.
Outcome Write(const std::string& name, const std::string& path, std::string_view text, bool setAsideFirst);
// The same into an outcome kept by the caller, whose strings keep their capacity.
void Write(Outcome& into, std::string_view name, std::string_view path, std::string_view text, bool setAsideFirst);
// A file that does not read (known or found now) is moved aside instead of deleted.
Outcome Delete(const std::string& name, const std::string& path, bool setAsideFirst);

// Frame thread: the log lines and trace events of an outcome.
void Report(const Outcome& outcome);

}  // namespace gh::store_ops

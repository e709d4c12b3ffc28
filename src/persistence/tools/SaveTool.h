#pragma once
// gatehold-save: the maintainer's view of the save files.
//   gatehold-save [--data-dir DIR] list | get NAME | put NAME (JSON on stdin) | delete NAME
// list prints one line per file, with a tab and "unreadable: WHY" for a file the game cannot
// use as its record, or "set aside" for a copy kept aside by the game.
// get prints the record text and a line break; for a file that is not its record it exits 1
// and says why on stderr (printing the text when it decrypts, so it can be mended).
// put drops one trailing line break, and for the game's record names takes only a valid
// record, stored in the game's own text form.
// Exit codes: 0 done, 1 the file could not be read, written or deleted, 2 usage or bad name.
#include <iosfwd>
#include <string>
#include <vector>

namespace gh {

// args excludes the program name. Errors go to err as one line (FileManager's own failure
// lines go to the log, which prints errors on stderr).
int RunSaveTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace gh

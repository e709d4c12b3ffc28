/*
 * Turns key presses seen by the input service into two developer toggles and a console line, once
 * per frame. OnBeginFrame handles the toggles and calls Type only while the console is open; Type
 * edits the line and passes it to the console on Return. Key names are resolved to codes once, at
 * the first frame, and the setters trace only real changes.
 */
#include "platform/app/DevKeys.h"

#include <iterator>

#include "platform/core/Console.h"
#include "platform/core/Trace.h"
#include "platform/input/Input.h"

namespace gh {
namespace {
// Set by an instance constructed while it is null and cleared only by that instance's destructor;
// a second one alive at the same time does not take over.
DevKeys* g_current = nullptr;

struct TypedKey {
  const char* name;
  char plain, shifted;
};
// What a US keyboard types for the keys console lines need.
constexpr TypedKey kTyped[] = {
    {"space", ' ', ' '},       {"minus", '-', '_'},     {"equals", '=', '+'},     {"period", '.', '>'},
    {"comma", ',', '<'},       {"slash", '/', '?'},     {"semicolon", ';', ':'},  {"quote", '\'', '"'},
    {"left bracket", '[', '{'}, {"right bracket", ']', '}'}, {"backslash", '\\', '|'}, {"[.]", '.', '.'},
    {"[-]", '-', '-'},         {"[+]", '+', '+'},       {"[*]", '*', '*'},        {"[/]", '/', '/'},
};
// Indexed by the digit, so shift with 1 types kDigitShifted[1], which is '!', and shift with 0
// types ')'.
constexpr char kDigitShifted[] = ")!@#$%^&*(";

struct Codes {
  int backquote, f3, ret, enter, backspace, lshift, rshift;
  int letters[26], digits[10], keypad[10];
  int typed[std::size(kTyped)];
  Codes() {
    backquote = Input::KeyCode("backquote");
    f3 = Input::KeyCode("f3");
    ret = Input::KeyCode("return");
    enter = Input::KeyCode("[enter]");
    backspace = Input::KeyCode("backspace");
    lshift = Input::KeyCode("left shift");
    rshift = Input::KeyCode("right shift");
    // Zero-filled, and only the first character changes, so it stays a terminated one-letter
    // string: i = 2 gives "c".
    char name[4] = {};
    for (int i = 0; i < 26; ++i) {
      name[0] = static_cast<char>('a' + i);
      letters[i] = Input::KeyCode(name);
    }
    for (int i = 0; i < 10; ++i) {
      name[0] = static_cast<char>('0' + i);
      digits[i] = Input::KeyCode(name);
      const char pad[4] = {'[', static_cast<char>('0' + i), ']', 0};
      keypad[i] = Input::KeyCode(pad);
    }
    for (std::size_t i = 0; i < std::size(kTyped); ++i) typed[i] = Input::KeyCode(kTyped[i].name);
  }
};
const Codes& TheCodes() {
  static const Codes c;
  return c;
}
}  // namespace

DevKeys::DevKeys() {
  if (!g_current) g_current = this;
  line_.reserve(kMaxLine);
}

DevKeys::~DevKeys() {
  if (g_current == this) g_current = nullptr;
}

DevKeys* DevKeys::current() { return g_current; }

// Clears the line on closing as well as on opening, so a half-typed line is gone the next time.
void DevKeys::SetConsoleOpen(bool open) {
  if (open == console_) return;
  console_ = open;
  line_.clear();
  Trace::Emit(TraceEvents::DevPanel, {{"panel", "console"}, {"open", open}});
  if (open)
    if (Input* in = Engine::services().input()) in->Clear();
}

void DevKeys::SetOverlayShown(bool shown) {
  if (shown == overlay_) return;
  overlay_ = shown;
  Trace::Emit(TraceEvents::DevPanel, {{"panel", "overlay"}, {"open", shown}});
}

// F3 does not return, so it also works while the console is open or in the same frame as
// backquote. Backquote does return, so other keys of that frame type nothing.
void DevKeys::OnBeginFrame() {
  const Codes& c = TheCodes();
  if (Input::GetKeyDown(c.f3)) SetOverlayShown(!overlay_);
  if (Input::GetKeyDown(c.backquote)) {
    // The key that opens the console types nothing into it.
    SetConsoleOpen(!console_);
    return;
  }
  if (console_) Type();
}

// Keys that went down together in one frame type in key order; scripts space them out.
void DevKeys::Type() {
  const Codes& c = TheCodes();
  const bool shift = Input::GetKey(c.lshift) || Input::GetKey(c.rshift);
  auto put = [&](char ch) {
    if (line_.size() < kMaxLine) line_ += ch;
  };
  for (int i = 0; i < 26; ++i)
    if (Input::GetKeyDown(c.letters[i])) put(static_cast<char>((shift ? 'A' : 'a') + i));
  for (int i = 0; i < 10; ++i) {
    if (Input::GetKeyDown(c.digits[i])) put(shift ? kDigitShifted[i] : static_cast<char>('0' + i));
    // The keypad ignores shift, unlike the digit row above.
    if (Input::GetKeyDown(c.keypad[i])) put(static_cast<char>('0' + i));
  }
  for (std::size_t i = 0; i < std::size(kTyped); ++i)
    if (Input::GetKeyDown(c.typed[i])) put(shift ? kTyped[i].shifted : kTyped[i].plain);
  // Comes after the characters and before Return: a letter and backspace in one frame cancel out,
  // and Return then runs the line as edited.
  if (Input::GetKeyDown(c.backspace) && !line_.empty()) line_.pop_back();
  if ((Input::GetKeyDown(c.ret) || Input::GetKeyDown(c.enter)) && !line_.empty()) {
    // The keys are what a recording keeps, so the line runs without being recorded again.
    const std::string line = line_;
    // Emptied before the call, which is why a copy is run: a command that looks at or changes the
    // console state finds no old text.
    line_.clear();
    Console::Execute(line);
  }
}

}  // namespace gh

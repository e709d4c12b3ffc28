/*
 * Writes input events as JSON, one object per line, through a single static file handle that
 * doubles as the on/off switch. Each device writer returns at once when the handle is null.
 * Otherwise it calls Begin for the time, prints its own members and calls End for the closing
 * brace. Open also hooks into script routing, so script events arrive through ConsoleLine or
 * ScriptEvent until Close unhooks it.
 */
#include "platform/input/InputRecorder.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/core/InputScriptInternal.h"
#include "platform/core/Time.h"

namespace gh {

bool InputRecorder::Open(const std::string& path, std::string* error) {
  // Ends any recording still running, so a failed fopen below leaves neither a file nor a hook
  // behind.
  Close();
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) {
    if (error) *error = path + ": " + std::strerror(errno);
    return false;
  }
  // Script events that are not device events (taps, presses, console lines) are written as run.
  InputScriptRouting::SetRecordHook([](const nlohmann::json& e) {
    if (e.contains("console") && e["console"].is_string()) {
      ConsoleLine(e["console"].get<std::string>());
    } else {
      ScriptEvent(e);
    }
  });
  return true;
}

void InputRecorder::Close() {
  InputScriptRouting::SetRecordHook(nullptr);
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

// %.9g and %.9f give back the same float and the same frame on reading.
void InputRecorder::Begin() { std::fprintf(file_, "{\"t\":%.9f,", Time::unscaledTimeAsDouble()); }
void InputRecorder::End() {
  std::fputs("}\n", file_);
  // Flushing each line keeps what was recorded so far if the process dies before Close.
  std::fflush(file_);
}

void InputRecorder::String(std::string_view s) {
  std::fputc('"', file_);
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      std::fputc('\\', file_);
      std::fputc(c, file_);
    } else if (c < 0x20) {
      std::fprintf(file_, "\\u%04x", c);
    } else {
      std::fputc(c, file_);
    }
  }
  std::fputc('"', file_);
}

void InputRecorder::Key(std::string_view keyName, bool down) {
  if (!file_) return;
  Begin();
  std::fputs("\"key\":", file_);
  String(keyName);
  std::fprintf(file_, ",\"down\":%s", down ? "true" : "false");
  End();
}

void InputRecorder::Button(int button, bool down) {
  if (!file_) return;
  Begin();
  std::fprintf(file_, "\"button\":%d,\"down\":%s", button, down ? "true" : "false");
  End();
}

void InputRecorder::MouseTo(float x, float y) {
  if (!file_) return;
  Begin();
  std::fprintf(file_, "\"mouse\":{\"x\":%.9g,\"y\":%.9g}", x, y);
  End();
}

void InputRecorder::MouseBy(float dx, float dy) {
  if (!file_) return;
  Begin();
  std::fprintf(file_, "\"mouse\":{\"dx\":%.9g,\"dy\":%.9g}", dx, dy);
  End();
}

void InputRecorder::MouseAt(float x, float y, float dx, float dy) {
  if (!file_) return;
  Begin();
  std::fprintf(file_, "\"mouse\":{\"x\":%.9g,\"y\":%.9g,\"dx\":%.9g,\"dy\":%.9g}", x, y, dx, dy);
  End();
}

void InputRecorder::Wheel(float x, float y) {
  if (!file_) return;
  Begin();
  std::fprintf(file_, "\"wheel\":%.9g", y);
  if (x != 0) std::fprintf(file_, ",\"x\":%.9g", x);
  End();
}

void InputRecorder::Touch(int id, float x, float y, std::string_view phase) {
  if (!file_) return;
  Begin();
  std::fprintf(file_, "\"touch\":{\"id\":%d,", id);
  // One NaN coordinate leaves out both.
  if (!std::isnan(x) && !std::isnan(y)) std::fprintf(file_, "\"x\":%.9g,\"y\":%.9g,", x, y);
  std::fputs("\"phase\":", file_);
  String(phase);
  std::fputc('}', file_);
  End();
}

void InputRecorder::Axis(std::string_view name, float value) {
  if (!file_) return;
  Begin();
  std::fputs("\"axis\":", file_);
  String(name);
  std::fprintf(file_, ",\"value\":%.9g", value);
  End();
}

void InputRecorder::ConsoleLine(std::string_view line) {
  if (!file_) return;
  Begin();
  std::fputs("\"console\":", file_);
  String(line);
  End();
}

void InputRecorder::ScriptEvent(const nlohmann::json& event) {
  if (!file_ || !event.is_object()) return;
  nlohmann::json body = event;
  body.erase("t");
  // An event holding nothing but "t" would leave a dangling comma after Begin.
  if (body.empty()) return;
  const std::string text = body.dump();  // "{...}"
  Begin();
  // With {"a":1} this skips the first brace, giving {"t":2.000000000,"a":1}. End is not called
  // because the brace is already there.
  std::fwrite(text.data() + 1, 1, text.size() - 1, file_);  // the body's members and its closing brace
  std::fputc('\n', file_);
  std::fflush(file_);
}

}  // namespace gh

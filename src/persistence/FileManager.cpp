#include "persistence/FileManager.h"

#include <exception>
#include <filesystem>

#include "persistence/ProductionEncryption.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/Trace.h"

namespace gh {
namespace {

std::string Refused(std::string_view name) { return "Refused file name '" + std::string(name) + "'"; }

void LogFailure(const char* before, const std::string& path, const char* between, const std::string& what) {
  std::string line = before;
  line += path;
  line += between;
  line += what;
  Log::Error(line);
}

// No file there: nothing, or a folder. A path that cannot even be examined is not "missing";
// reading it reports why.
bool IsMissing(const std::string& path) {
  std::error_code ec;
  const auto st = std::filesystem::status(path, ec);
  if (st.type() == std::filesystem::file_type::not_found) return true;
  return !ec && st.type() == std::filesystem::file_type::directory;
}

}  // namespace

bool FileManager::IsValidFileName(std::string_view fileName) {
  if (!Files::IsSafeName(fileName) || fileName.find('/') != std::string_view::npos) return false;
  for (const char c : fileName)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

std::string FileManager::PathOf(std::string_view fileName) { return Files::DataPath(fileName); }

bool FileManager::WriteToFile(std::string_view fileName, std::string_view fileContents) {
  const std::string path = PathOf(fileName);
  std::string error;
  try {
    if (!IsValidFileName(fileName)) {
      error = Refused(fileName);
    } else {
      const std::string text = ProductionEncryption::EncryptString(fileContents, ProductionEncryption::key());
      if (Files::Write(fileName, text, &error)) {
        Trace::Emit(TraceEvents::SaveWritten, {{"file", fileName}});
        return true;
      }
    }
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "unknown error";
  }
  LogFailure("Failed to write to ", path, " with exception: ", error);
  Trace::Emit(TraceEvents::SaveFailed, {{"file", fileName}, {"error", error}});
  return false;
}

bool FileManager::LoadFromFile(std::string_view fileName, std::string& result) {
  const std::string path = PathOf(fileName);
  std::string error;
  try {
    if (!IsValidFileName(fileName)) {
      error = Refused(fileName);
    } else if (IsMissing(path)) {
      result = "null";
      return false;
    } else {
      std::string text;
      if (Files::Read(fileName, text, &error)) {
        result = ProductionEncryption::DecryptString(text, ProductionEncryption::key());
        return true;
      }
    }
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "unknown error";
  }
  LogFailure("Failed to read from ", path, " with exception: ", error);
  result.clear();
  return false;
}

bool FileManager::DeleteFile(std::string_view a_FileName) {
  const std::string path = PathOf(a_FileName);
  std::string error;
  try {
    if (!IsValidFileName(a_FileName)) {
      error = Refused(a_FileName);
    } else {
      // Nothing at all at the path (not even a dangling link): already deleted.
      std::error_code ec;
      const auto st = std::filesystem::symlink_status(path, ec);
      if (st.type() == std::filesystem::file_type::not_found) return true;
      if (Files::Delete(a_FileName, &error)) return true;
    }
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "unknown error";
  }
  LogFailure("Failed to Delete ", path, " with exception ", error);
  return false;
}

}  // namespace gh

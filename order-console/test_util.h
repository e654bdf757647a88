#ifndef ORDER_CONSOLE_TEST_UTIL_H_
#define ORDER_CONSOLE_TEST_UTIL_H_

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "order_files.h"
#include "platform.h"

namespace order_console {

/// A console that hands out scripted reads and records what is written.
class ScriptedConsole : public Console {
 public:
  /// Each string is what one read delivers; after the last, reads give end of input.
  explicit ScriptedConsole(std::vector<std::string> reads) : reads_(std::move(reads)) {}
  void Write(std::string_view bytes) override { shown += bytes; }
  IoStatus Read(char* buffer, size_t capacity, size_t* count, std::string* err) override;
  void WriteError(std::string_view line) override { (errors += line) += '\n'; }

  std::string shown;   ///< all of standard output
  std::string errors;  ///< all of standard error
  /// Set to make the next read fail instead of ending input.
  bool fail_at_end = false;

 private:
  std::vector<std::string> reads_;
  size_t next_ = 0;
};

/// What a finished run of the console left, in-process or as a real program.
struct RunResult {
  std::string out;  ///< all of standard output
  std::string err;  ///< all of standard error
  int status = -1;  ///< exit status; -1 when it did not end normally
};

/// A fresh folder under the system's temporary folder, removed at the end of the test.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;
  ~ScopedTempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

/// The data folder of one test, its bill and order history made empty.
class DataFolder {
 public:
  /// In a fresh temporary folder, removed at the end of the test.
  DataFolder();
  /// Under `base_dir`, the base the real program was built for; kept after
  /// the test, so a failure can be looked at.
  explicit DataFolder(const std::string& base_dir);
  /// Replaces both files with these bytes; nullopt removes the file.
  void Fill(const std::optional<std::string>& bill,
            const std::optional<std::string>& history) const;
  const DataPaths& paths() const { return paths_; }

 private:
  std::optional<ScopedTempDir> temp_;
  DataPaths paths_;
};

/// The whole content of `path`, or nullopt when it does not exist.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path);
/// Replaces `path` with `bytes`, or removes it when `bytes` is nullopt.
void WriteFileBytes(const std::filesystem::path& path, const std::optional<std::string>& bytes);

}  // namespace order_console

#endif  // ORDER_CONSOLE_TEST_UTIL_H_

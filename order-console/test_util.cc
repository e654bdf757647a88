/*
 * Implements the test helpers: a console that serves queued reads, a uniquely named temporary
 * folder removed on destruction, a data folder whose bill and history files are reset, and
 * whole-file read and write.
 */
#include "test_util.h"

#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

namespace order_console {

IoStatus ScriptedConsole::Read(char* buffer, size_t capacity, size_t* count, std::string* err) {
  // Once every scripted read is used, fail_at_end chooses between end of input and a failure.
  if (next_ == reads_.size()) {
    if (!fail_at_end) return IoStatus::kEnd;
    *err = "scripted failure";
    return IoStatus::kFailed;
  }
  std::string& read = reads_[next_];
  // A small buffer splits one scripted read across calls: capacity 4 and "hello" gives "hell",
  // then "o". An empty scripted string gives one zero-byte kOk read.
  size_t n = std::min(capacity, read.size());
  memcpy(buffer, read.data(), n);
  read.erase(0, n);
  if (read.empty()) ++next_;
  *count = n;
  return IoStatus::kOk;
}

ScopedTempDir::ScopedTempDir() {
  std::random_device seed;
  // The name joins a random_device value and the steady clock count, so two tests rarely share a
  // folder.
  path_ = std::filesystem::temp_directory_path() /
          ("order-console-test-" + std::to_string(seed()) + "-" +
           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(path_);
}

ScopedTempDir::~ScopedTempDir() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

// temp_ is declared before paths_, so it exists when emplaced here. Fill with two empty strings
// leaves both files present and empty, not removed.
DataFolder::DataFolder() : paths_(temp_.emplace().path().string()) { Fill("", ""); }

DataFolder::DataFolder(const std::string& base_dir) : paths_(base_dir) { Fill("", ""); }

void DataFolder::Fill(const std::optional<std::string>& bill,
                      const std::optional<std::string>& history) const {
  // Whatever an earlier test left in a record's place (a FIFO, a link) goes
  // first: writing would block on the one and write through the other.
  for (const std::string& path : {paths_.bill, paths_.history}) std::filesystem::remove(path);
  WriteFileBytes(paths_.bill, bill);
  WriteFileBytes(paths_.history, history);
}

std::optional<std::string> ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unopenable file gives nullopt.
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFileBytes(const std::filesystem::path& path, const std::optional<std::string>& bytes) {
  if (!bytes) {
    std::filesystem::remove(path);
    return;
  }
  // Creating the parent lets the first write into a fresh folder succeed.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << *bytes;
}

}  // namespace order_console

#ifndef ORDER_CONSOLE_PLATFORM_H_
#define ORDER_CONSOLE_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The few operating-system calls order-console makes. Each platform defines
// them in a file of its own (platform-posix.cc, platform-win32.cc).

namespace order_console {

/// How one console or file operation ended.
enum class IoStatus {
  kOk,      ///< Done.
  kEnd,     ///< End of input: nothing more will come.
  kHeld,    ///< Another program holds the file.
  kFailed,  ///< Any other failure; the message says why.
};

/// Readies the process before it reads its environment or opens any file:
/// only the locale's variables are kept, no core file or debugger can show
/// its memory, standard streams that are closed are opened on the null
/// device, so no data file is opened in their place, and a closed output or
/// the file-size limit become errors, not death.
void SetUpProcess();

/// The process's standard input, output and error.
class Console {
 public:
  virtual ~Console() = default;
  /// Writes all of `bytes` to standard output; on a closed or failed output they are lost.
  virtual void Write(std::string_view bytes) = 0;
  /// Puts a terminal into line mode with echo, then reads once, at most `capacity` bytes.
  virtual IoStatus Read(char* buffer, size_t capacity, size_t* count, std::string* err) = 0;
  /// Writes `line` and a line end to standard error.
  virtual void WriteError(std::string_view line) = 0;
};

/// This process's own console.
Console& StandardConsole();

/// Whether the screen reads stored text as UTF-8 (the locale's codeset on a
/// terminal, the output code page of a Windows console) rather than one byte
/// a character.
bool ScreenReadsUtf8();

/// Whose record files a program accepts.
enum class RecordOwner {
  kRoot,         ///< root's: an installed program, whose records only root may create
  kRunningUser,  ///< the running user's: a build that is not installed (tests, a developer's)
};

/// How a file is held while it is open.
enum class Hold {
  kExclusive,  ///< read and append; no other order console may open it
  kShared,     ///< read only; other readers may open it, appenders may not
};

/// An existing regular file, opened with a hold that keeps other order
/// consoles out of it, or lets only readers in, until it is closed.
class HeldFile {
 public:
  /// A file that must belong to `owner`.
  explicit HeldFile(RecordOwner owner = RecordOwner::kRunningUser) : owner_(owner) {}
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  ~HeldFile() { Close(); }

  /// Opens `path`, which must be an existing regular file of the owner, without
  /// ever waiting: kHeld when another order console's hold is in the way, its
  /// holder named in `err` where the system tells.
  IoStatus Open(const std::string& path, Hold hold, std::string* err);
  /// Whether a file is open.
  bool is_open() const { return handle_ != kClosed; }
  /// After Open: how many names the file has besides the one it was opened
  /// by (hard links made elsewhere), which the operator is told of.
  uint64_t other_names() const { return other_names_; }
  /// The file's current size in bytes.
  IoStatus Size(uint64_t* size, std::string* err);
  /// Appends all of `bytes` and flushes them to stable storage, or nothing
  /// (a short write is cut back on Linux; Windows starts no record the disk
  /// has no room for).
  IoStatus Append(std::string_view bytes, std::string* err);
  /// Reads at most `capacity` bytes from `offset`; a count of 0 means end of file.
  IoStatus ReadAt(uint64_t offset, char* buffer, size_t capacity, size_t* count, std::string* err);
  /// Gives up the hold but keeps the file open for reading; false where the
  /// open handle itself is the hold, which then lasts until Close().
  bool Unhold();
  /// Releases the file and its hold; harmless when none is open.
  void Close();

 private:
  static constexpr intptr_t kClosed = -1;
  intptr_t handle_ = kClosed;  // a file descriptor or a HANDLE
  RecordOwner owner_;
  uint64_t other_names_ = 0;
};

/// How an administrator finds the other names of the file at a path.
extern const char kFindOtherNames[];

/// Separator between the parts of a file path.
extern const char kPathSeparator;

/// Waits `milliseconds`.
void SleepMilliseconds(int milliseconds);

}  // namespace order_console

#endif  // ORDER_CONSOLE_PLATFORM_H_

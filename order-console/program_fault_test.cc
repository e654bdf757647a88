// The real program against the faults an operator or an unlucky machine
// brings: closed or failing standard streams, a full disk, the file-size
// limit, files changed behind its back, signals and hang-ups. Every case
// checks the message, the exit status and that both data files still hold
// whole records only.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "order_files.h"
#include "test_cases.h"
#include "test_process.h"
#include "test_program_data.h"
#include "test_util.h"

namespace order_console {
namespace {

namespace fs = std::filesystem;

// Which data file a case makes into something else.
enum class Odd { kNone, kBillFifo, kHistoryFifo, kBillMissing, kHistoryMissing, kBillHeld };

class ProgramFaultTest : public ProgramDataTest {};

// Faults present when the program starts.
struct StartFault {
  std::string name;
  Launch launch = {};
  std::string input = kOrderInput;
  std::string bill_before = "";
  Odd odd = Odd::kNone;
  int status = 0;
  std::string message = "";  // held by the one line on standard error; empty: none
  After bill = After::kOrderAdded;
  After history = After::kOrderArchived;
  std::string screen = "";  // a text the screen must hold, when output is a pipe
};

void PrintTo(const StartFault& c, std::ostream* os) { *os << c.name; }

class StartFaultTest : public ProgramFaultTest, public testing::WithParamInterface<StartFault> {};

TEST_P(StartFaultTest, KeepsWholeRecords) {
  const StartFault& c = GetParam();
  if (c.launch.open_files_limit >= 0 && *PROGRAM_EMULATOR != '\0')
    GTEST_SKIP() << "the emulator's own descriptors count against the limit";
  Reset(c.bill_before, "");
  HeldFile other;
  std::string err;
  switch (c.odd) {
    case Odd::kNone:
      break;
    case Odd::kBillFifo:
    case Odd::kHistoryFifo: {
      const std::string& path = c.odd == Odd::kBillFifo ? paths_.bill : paths_.history;
      fs::remove(path);
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
      break;
    }
    case Odd::kBillMissing:
      fs::remove(paths_.bill);
      break;
    case Odd::kHistoryMissing:
      fs::remove(paths_.history);
      break;
    case Odd::kBillHeld:
      ASSERT_EQ(other.Open(paths_.bill, Hold::kExclusive, &err), IoStatus::kOk) << err;
      break;
  }

  ProgramProcess program;
  Start(&program, c.launch);
  program.Send(c.input);
  Ending ending = program.Finish();
  other.Close();

  EXPECT_FALSE(ending.hung);
  EXPECT_EQ(ending.signal, 0);
  EXPECT_EQ(ending.status, c.status);
  if (c.launch.err == Stream::kPipe) ExpectMessage(ending.err, c.message);
  if (!c.screen.empty()) {
    EXPECT_NE(ending.out.find(c.screen), std::string::npos) << ending.out.substr(0, 2000);
  }
  ExpectRecords(
      paths_.bill, false, c.bill_before,
      c.odd == Odd::kBillFifo || c.odd == Odd::kBillMissing ? After::kNotChecked : c.bill);
  ExpectRecords(
      paths_.history, true, "",
      c.odd == Odd::kHistoryFifo || c.odd == Odd::kHistoryMissing ? After::kNotChecked : c.history);
}

const Stream kClosed = Stream::kClosed;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Faults, StartFaultTest,
    testing::Values(
        // Closed standard streams must not become the data files.
        StartFault{.name = "ClosedOutput", .launch = {.out = kClosed}},
        StartFault{.name = "ClosedInput", .launch = {.in = kClosed}, .bill_before = kEarlierBill,
                   .bill = After::kUnchanged, .history = After::kUnchanged},
        StartFault{.name = "ClosedErrorWithMissingHistory", .launch = {.err = kClosed},
                   .odd = Odd::kHistoryMissing, .status = 1},
        StartFault{.name = "ClosedErrorWithUnreadableInput",
                   .launch = {.in = Stream::kDirectory, .err = kClosed},
                   .bill_before = kEarlierBill, .status = 1, .bill = After::kUnchanged,
                   .history = After::kUnchanged},
        StartFault{.name = "AllStreamsClosed", .launch = {.in = kClosed, .out = kClosed, .err = kClosed},
                   .bill_before = kEarlierBill, .bill = After::kUnchanged,
                   .history = After::kUnchanged},
        // Output that fails loses the screens, never the order.
        StartFault{.name = "FullOutput", .launch = {.out = Stream::kDevFull}},
        StartFault{.name = "BrokenOutput", .launch = {.out = Stream::kBrokenPipe}},
        StartFault{.name = "FullErrorOutput", .launch = {.err = Stream::kDevFull},
                   .odd = Odd::kHistoryMissing, .status = 1},
        StartFault{.name = "UnreadableInput", .launch = {.in = Stream::kDirectory}, .status = 1,
                   .message = "standard input: ", .bill = After::kUnchanged,
                   .history = After::kUnchanged},
        StartFault{.name = "NullInput", .launch = {.in = Stream::kDevNull},
                   .bill = After::kUnchanged, .history = After::kUnchanged},
        // Files missing, held or not regular files.
        StartFault{.name = "MissingBill", .odd = Odd::kBillMissing, .status = 1,
                   .message = "bill.txt: ", .history = After::kUnchanged},
        StartFault{.name = "MissingHistoryKeepsTheBill", .odd = Odd::kHistoryMissing, .status = 1,
                   .message = "order-history.txt: ", .screen = kBill},
        StartFault{.name = "HeldBill", .odd = Odd::kBillHeld, .status = 1,
                   .message = "bill.txt: in use by another order console",
                   .bill = After::kUnchanged, .history = After::kUnchanged},
        StartFault{.name = "BillIsAFifo", .odd = Odd::kBillFifo, .status = 1,
                   .message = "bill.txt: not a regular file", .history = After::kUnchanged},
        StartFault{.name = "HistoryIsAFifoAtCompletion", .odd = Odd::kHistoryFifo, .status = 1,
                   .message = "order-history.txt: not a regular file"},
        StartFault{.name = "HistoryIsAFifoInTheView", .input = kAdminView, .odd = Odd::kHistoryFifo,
                   .bill = After::kUnchanged,
                   .screen = "The order history cannot be read: "},
        // The file-size limit: already reached, or reached inside an entry.
        StartFault{.name = "FileSizeLimitReached", .launch = {.file_size_limit = 96},
                   .bill_before = kEarlierBill, .status = 1,
                   .message = "bill.txt: File too large", .bill = After::kUnchanged,
                   .history = After::kUnchanged},
        StartFault{.name = "FileSizeLimitInsideAnEntry", .launch = {.file_size_limit = 96 + 60},
                   .bill_before = kEarlierBill, .status = 1,
                   .message = "bill.txt: File too large", .bill = After::kHeaderAdded,
                   .history = After::kUnchanged},
        // The open-files limit. Below four descriptors the system's loader
        // cannot start the program; with four the bill takes the last one,
        // so the history cannot be opened beside it; five are enough.
        StartFault{.name = "OpenFilesLimitLeavesNoneForTheHistory",
                   .launch = {.open_files_limit = 4}, .bill_before = kEarlierBill, .status = 1,
                   .message = "order-history.txt: Too many open files",
                   .history = After::kUnchanged, .screen = kBill},
        StartFault{.name = "OpenFilesLimitLeavesNoneForTheView",
                   .launch = {.open_files_limit = 4}, .input = kAdminView,
                   .bill = After::kUnchanged, .history = After::kUnchanged,
                   .screen = "order-history.txt: Too many open files"},
        StartFault{.name = "OpenFilesLimitLeavesEnough", .launch = {.open_files_limit = 5},
                   .bill_before = kEarlierBill}),
    [](const testing::TestParamInfo<StartFault>& c) { return c.param.name; });
// clang-format on

// What a record is, beyond a plain file of the running user's.
enum class Record {
  kPlain,
  kNamedTwice,        // a second hard link lies beside it
  kOthers,            // it belongs to another user (needs root to make)
  kOthersNamedTwice,  // both
  kFifo,
};

// Records of the wrong owner, or with a second name, as found on a machine
// set up by hand or before the program ran set-ID.
struct OddRecord {
  std::string name;
  Record bill_is = Record::kPlain;
  Record history_is = Record::kPlain;
  std::string input = kOrderInput;
  int status = 0;
  std::vector<std::string> lines = {};  // what each line on standard error holds, in order
  // All of standard output: a run's screens are the same whatever it says.
  std::string screen = WelcomeScreen() + OrderingScreen() + CategoryScreen(3) + QuantityPrompt() +
                       OrderingScreen() + kBill;
  After bill = After::kOrderAdded;
  After history = After::kOrderArchived;
};

void PrintTo(const OddRecord& c, std::ostream* os) { *os << c.name; }

class OddRecordFaultTest : public ProgramFaultTest, public testing::WithParamInterface<OddRecord> {
 protected:
  ~OddRecordFaultTest() override {
    for (const std::string& name : second_names_) fs::remove(name);
  }

  // Makes the record at `path` what `is` says.
  void Make(const std::string& path, Record is) {
    std::string err;
    if (is == Record::kNamedTwice || is == Record::kOthersNamedTwice) {
      second_names_.push_back((folder_ / ("second name of " + fs::path(path).filename().string())));
      fs::remove(second_names_.back());
      ASSERT_TRUE(MakeLink(path, second_names_.back(), false, &err)) << err;
    }
    if (is == Record::kOthers || is == Record::kOthersNamedTwice) {
      ASSERT_EQ(chown(path.c_str(), kNobody, static_cast<gid_t>(-1)), 0) << strerror(errno);
    }
    if (is == Record::kFifo) {
      fs::remove(path);
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    }
  }

  static constexpr uid_t kNobody = 65534;
  std::vector<std::string> second_names_;
};

TEST_P(OddRecordFaultTest, OpensOnlyTheOwnersAndSaysWhatIsAmiss) {
  const OddRecord& c = GetParam();
  for (Record is : {c.bill_is, c.history_is}) {
    if ((is == Record::kOthers || is == Record::kOthersNamedTwice) && geteuid() != 0)
      GTEST_SKIP() << "needs root: only root can give a file to another user";
  }
  Reset(kEarlierBill, "");
  ASSERT_NO_FATAL_FAILURE(Make(paths_.bill, c.bill_is));
  ASSERT_NO_FATAL_FAILURE(Make(paths_.history, c.history_is));

  ProgramProcess program;
  Start(&program);
  program.Send(c.input);
  Ending ending = program.Finish();

  EXPECT_EQ(ending.signal, 0);
  EXPECT_EQ(ending.status, c.status);
  std::vector<std::string> lines;
  for (size_t at = 0; at < ending.err.size();) {
    size_t end = ending.err.find('\n', at);
    ASSERT_NE(end, std::string::npos) << "a line without its end: " << ending.err;
    lines.push_back(ending.err.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), c.lines.size()) << ending.err;
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].rfind("order-console: ", 0), 0u) << lines[i];
    EXPECT_NE(lines[i].find(c.lines[i]), std::string::npos) << lines[i];
  }
  EXPECT_TRUE(SameBytes(ending.out, c.screen));
  ExpectRecords(paths_.bill, false, kEarlierBill,
                c.bill_is == Record::kFifo ? After::kNotChecked : c.bill);
  ExpectRecords(paths_.history, true, "",
                c.history_is == Record::kFifo ? After::kNotChecked : c.history);
}

const std::string kSecondName = ": has another name besides this one (a hard link made elsewhere)";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Faults, OddRecordFaultTest,
    testing::Values(
        // A second name of the right owner's file: the run goes on, and one
        // line per file says so, however often the file is opened.
        OddRecord{.name = "BillNamedTwice", .bill_is = Record::kNamedTwice,
                  .lines = {"bill.txt" + kSecondName}},
        OddRecord{.name = "HistoryNamedTwiceViewedTwice", .history_is = Record::kNamedTwice,
                  .input = "1\n1\n1\n4\n", .lines = {"order-history.txt" + kSecondName},
                  .screen = WelcomeScreen() + AdminScreen() + AdminScreen() + AdminScreen(),
                  .bill = After::kUnchanged, .history = After::kUnchanged},
        OddRecord{.name = "BothNamedTwice", .bill_is = Record::kNamedTwice,
                  .history_is = Record::kNamedTwice,
                  .lines = {"bill.txt" + kSecondName, "order-history.txt" + kSecondName}},
        OddRecord{.name = "NoteBeforeTheErrorLine", .bill_is = Record::kNamedTwice,
                  .history_is = Record::kFifo, .status = 1,
                  .lines = {"bill.txt" + kSecondName, "order-history.txt: not a regular file"}}),
    [](const testing::TestParamInfo<OddRecord>& c) { return c.param.name; });

// Another user's file, under one name or two, is refused; only root can
// make one.
INSTANTIATE_TEST_SUITE_P(
    FaultsAsRoot, OddRecordFaultTest,
    testing::Values(
        OddRecord{.name = "AnotherUsersBill", .bill_is = Record::kOthers, .status = 1,
                  .lines = {"bill.txt: owned by nobody, not root"}, .screen = WelcomeScreen(),
                  .bill = After::kUnchanged, .history = After::kUnchanged},
        OddRecord{.name = "AnotherUsersHistoryNamedTwice", .history_is = Record::kOthersNamedTwice,
                  .status = 1, .lines = {"order-history.txt: owned by nobody, not root"},
                  .history = After::kUnchanged}),
    [](const testing::TestParamInfo<OddRecord>& c) { return c.param.name; });
// clang-format on

// A signal its user sends while a record is written waits until the record
// is whole. Stopped at the write() of an entry, the program has every signal
// blocked whose default would end it; those sent then end it only after the
// entry is in the bill. (A signal cannot be timed to land inside the
// kernel's copy of a record, so the mask is what the test can see.)
TEST_F(ProgramFaultTest, SignalsDuringARecordWaitForIt) {
  Reset(kEarlierBill, "");
  ProgramProcess program;
  Start(&program, {.traced = true});
  program.Send(kOrderInput);
  std::string err;
  if (!program.StopInFileWrite(2, &err)) {  // the header's, then the entry's
    if (err == kCannotTraceHere) GTEST_SKIP() << err;
    FAIL() << err;
  }
  std::optional<std::string> status =
      ReadFileBytes("/proc/" + std::to_string(program.pid()) + "/status");
  ASSERT_TRUE(status);
  size_t at = status->find("\nSigBlk:");
  ASSERT_NE(at, std::string::npos);
  unsigned long long blocked = std::stoull(status->substr(at + 8), nullptr, 16);
  std::vector<int> ending = {SIGHUP,  SIGINT,    SIGQUIT, SIGTRAP, SIGABRT,   SIGUSR1,
                             SIGUSR2, SIGPIPE,   SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
                             SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,    SIGSYS};
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) ending.push_back(sig);
  std::string open;
  for (int sig : ending)
    if (!(blocked >> (sig - 1) & 1)) open += std::string(strsignal(sig)) + "; ";
  EXPECT_EQ(open, "") << "not blocked while the entry is written";

  const std::vector<int> sent = {SIGTERM, SIGUSR1, SIGALRM, SIGRTMIN};
  for (int sig : sent) kill(program.pid(), sig);
  program.Release();
  Ending ended = program.Finish();
  EXPECT_NE(std::find(sent.begin(), sent.end(), ended.signal), sent.end()) << ended.signal;
  ExpectRecords(paths_.bill, false, kEarlierBill, After::kOrderAdded);
  ExpectRecords(paths_.history, true, "", After::kUnchanged);
}

// The disk fills up inside a record: the record is taken back whole, the run
// ends with the system's reason, and earlier records are untouched.
TEST_F(ProgramFaultTest, FullDiskTakesBackTheTornRecordAsRoot) {
  constexpr size_t kPage = 4096;
  if (!MountSmallDisk("size=64k,mode=0755"))
    GTEST_SKIP() << "needs root: mounts a small tmpfs (CAP_SYS_ADMIN)";
  for (bool history_fills : {false, true}) {
    SCOPED_TRACE(history_fills ? "history fills up" : "bill fills up");
    // The history holds whole archives up to 92 bytes short of a page, so the
    // next archive (154 bytes) does not fit; the bill gets a page of its own.
    std::string history;
    while (history_fills && history.size() + kArchive.size() <= kPage - 92) history += kArchive;
    Reset("", history);
    std::string filler = (folder_ / "filler").string();
    fs::remove(filler);
    {
      int fd = open(filler.c_str(), O_WRONLY | O_CREAT, 0600);
      ASSERT_GE(fd, 0);
      std::string page(kPage, 'f');
      while (write(fd, page.data(), page.size()) == static_cast<ssize_t>(page.size())) {
      }
      off_t size = lseek(fd, 0, SEEK_END);
      ASSERT_EQ(ftruncate(fd, size - static_cast<off_t>(kPage) - (size % kPage)), 0);
      close(fd);
    }

    // Sixty-four entries: the header and 63 entries fill the bill's page
    // exactly, the last is torn at 32 bytes.
    std::string input = "2\n";
    std::string bill = records::kHeader;
    int entries = history_fills ? 1 : 64;
    for (int i = 0; i < entries; ++i) {
      input += "3\n1\n4\n";
      if (i < 63) bill += records::Entry(kRoti, "4");
    }
    ProgramProcess program;
    Start(&program);
    program.Send(input + "5\n");
    Ending ending = program.Finish();

    EXPECT_EQ(ending.status, 1);
    ExpectMessage(ending.err, (history_fills ? "order-history.txt: " : "bill.txt: ") +
                                  std::string("No space left on device"));
    ExpectRecords(paths_.bill, false, bill, After::kUnchanged);
    ExpectRecords(paths_.history, true, history, After::kUnchanged);
    if (history_fills) {
      EXPECT_NE(ending.out.find(kBill), std::string::npos);
    }
    fs::remove(filler);
  }
}

// Data the program may not write: an order is refused with the system's
// reason, and both records are kept.
class ReadOnlyDataTest : public ProgramFaultTest {
 protected:
  void ExpectOrderRefused(const std::string& reason) {
    ProgramProcess program;
    Start(&program);
    program.Send(kOrderInput);
    Ending ending = program.Finish();
    EXPECT_EQ(ending.status, 1);
    ExpectMessage(ending.err, "bill.txt: " + reason);
    ExpectRecords(paths_.bill, false, kEarlierBill, After::kUnchanged);
    ExpectRecords(paths_.history, true, kEarlierBill + records::kSeparator, After::kUnchanged);
  }
};

TEST_F(ReadOnlyDataTest, ReadOnlyDiskAsRoot) {
  if (!MountSmallDisk("size=64k,mode=0755"))
    GTEST_SKIP() << "needs root: mounts a small tmpfs (CAP_SYS_ADMIN)";
  Reset(kEarlierBill, kEarlierBill + records::kSeparator);
  ASSERT_EQ(mount("tmpfs", folder_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);
  ExpectOrderRefused("Read-only file system");
}

TEST_F(ReadOnlyDataTest, FilesWithoutWritePermission) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
  Reset(kEarlierBill, kEarlierBill + records::kSeparator);
  for (const std::string& path : {paths_.bill, paths_.history})
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  ExpectOrderRefused("Permission denied");
}

// Another program cuts the bill file short while an order is taken.
TEST_F(ProgramFaultTest, BillShortenedDuringTheOrderIsSaid) {
  Reset(kEarlierBill, "");
  ProgramProcess program;
  Start(&program);
  program.Send("2\n3\n1\n4\n");
  ASSERT_TRUE(program.WaitForOutput(QuantityPrompt()));
  ASSERT_TRUE(program.WaitForOutput("Enter Your Option(1-6) >"));
  fs::resize_file(paths_.bill, 0);
  program.Send("5\n");
  Ending ending = program.Finish();

  EXPECT_EQ(ending.signal, 0);
  EXPECT_EQ(ending.status, 1);
  ExpectMessage(ending.err, "bill.txt: changed by another program");
  ExpectRecords(paths_.bill, false, "", After::kUnchanged);
  ExpectRecords(paths_.history, true, "", After::kUnchanged);
}

// C1 controls typed into a quantity, raw or as UTF-8, are kept in the files
// but never reach the screen as such: U+009B would start a terminal command.
TEST_F(ProgramFaultTest, C1ControlsInAQuantityAreNotShown) {
  const std::string typed =
      "\xc2\x9b"
      "2J\x9b"
      "1m";
  const std::string bill = records::kHeader + records::Entry(kRoti, typed);
  for (const std::string& input : {"2\n3\n1\n" + typed + "\n5\n", kAdminView}) {
    ProgramProcess program;
    Start(&program);
    program.Send(input);
    Ending ending = program.Finish();
    EXPECT_EQ(ending.status, 0) << ending.err;
    EXPECT_NE(ending.out.find(kRoti + " x?2J?1m|"), std::string::npos) << ending.out;
    EXPECT_EQ(ending.out.find('\x9b'), std::string::npos);
  }
  EXPECT_EQ(ReadFileBytes(paths_.bill), bill);
  ExpectRecords(paths_.history, true, bill + records::kSeparator, After::kUnchanged);
}

// The whole-program tests run a build of their own whose data folder lies
// beside it in the build tree, never the folder a release build uses.
TEST(ProgramDataFolderTest, TestsUseTheirOwnDataFolder) {
  fs::path exe = fs::absolute(ORDER_CONSOLE_EXE);
  fs::path base = fs::absolute(ORDER_CONSOLE_TEST_BASE_DIR);
  EXPECT_EQ(base, exe.parent_path() / "test-data");
  EXPECT_EQ(exe.filename(), "order-console-for-tests");
}

// Signals and a hang-up in the middle of an order end the run as the system
// does by default, leaving whole records.
TEST_F(ProgramFaultTest, SignalsMidOrderLeaveWholeRecords) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP, 0}) {
    SCOPED_TRACE(sig == 0 ? "terminal hung up" : strsignal(sig));
    Reset(kEarlierBill, "");
    ProgramProcess program;
    Start(&program, {.terminal = sig == 0});
    std::string line_end = sig == 0 ? "\r" : "\n";
    program.Send("2" + line_end);
    ASSERT_TRUE(program.WaitForOutput("Enter Your Option(1-6) >"));
    program.Send("3" + line_end + "1" + line_end);
    ASSERT_TRUE(program.WaitForOutput(QuantityPrompt()));
    program.Send("4" + line_end);
    ASSERT_TRUE(program.WaitForOutput("Enter Your Option(1-6) >"));
    if (sig == 0) {
      program.CloseInput();
    } else {
      kill(program.pid(), sig);
    }
    Ending ending = program.Finish();
    EXPECT_EQ(ending.signal, sig == 0 ? SIGHUP : sig);
    if (sig != 0) {
      EXPECT_EQ(ending.err, "");
    }
    ExpectRecords(paths_.bill, false, kEarlierBill, After::kOrderAdded);
    ExpectRecords(paths_.history, true, "", After::kUnchanged);
  }
}

}  // namespace
}  // namespace order_console

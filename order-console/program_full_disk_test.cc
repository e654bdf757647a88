// The real program on a full disk under Wine: a build of its own whose data
// folder is a small tmpfs, which scripts/test_small_disk.sh mounts where it
// runs as root (elsewhere the test skips). Linux file systems write what
// fits, where NTFS fails a write that does not fit whole, so this is the
// harder case: the records are opened for appending only and cannot be cut
// back, so a record that does not fit must not be begun.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "order_files.h"
#include "test_process.h"
#include "test_records.h"
#include "test_util.h"

namespace order_console {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kPage = 4096;

// Fills the disk of `folder` but for one page, with a file of its own there.
void FillAllButAPage(const fs::path& filler) {
  HANDLE file = CreateFileW(filler.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  std::string page(kPage, 'f');
  DWORD written = 0;
  while (WriteFile(file, page.data(), static_cast<DWORD>(page.size()), &written, nullptr) &&
         written == page.size()) {
  }
  LARGE_INTEGER size;
  ASSERT_TRUE(GetFileSizeEx(file, &size));
  LARGE_INTEGER end;
  uint64_t whole = static_cast<uint64_t>(size.QuadPart);
  end.QuadPart = static_cast<LONGLONG>(whole - whole % kPage - kPage);
  ASSERT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN));
  ASSERT_TRUE(SetEndOfFile(file));
  CloseHandle(file);
}

// The disk fills up before a record: the record is not begun, the run ends
// with the system's reason, and earlier records are untouched.
TEST(ProgramFullDiskTest, ARecordThatDoesNotFitIsNotBegun) {
  DataPaths paths(SMALL_DISK_BASE_DIR);
  fs::path folder = fs::path(paths.bill).parent_path();
  ULARGE_INTEGER total;
  if (!GetDiskFreeSpaceExW(folder.c_str(), nullptr, &total, nullptr) ||
      total.QuadPart > 1024 * 1024)
    GTEST_SKIP() << "no small disk on " << folder << " (scripts/test_small_disk.sh mounts one "
                 << "as root)";
  const std::string roti = records::DishLine(3, 1);
  const std::string archive = records::kHeader + records::Entry(roti, "4") + records::kSeparator;
  for (bool history_fills : {false, true}) {
    SCOPED_TRACE(history_fills ? "history fills up" : "bill fills up");
    // The history holds whole archives up to 92 bytes short of a page, so the
    // next archive (154 bytes) needs a page more; the bill gets the one page.
    std::string history;
    while (history_fills && history.size() + archive.size() <= kPage - 92) history += archive;
    fs::remove(folder / "filler");
    WriteFileBytes(paths.bill, "");
    WriteFileBytes(paths.history, history);
    FillAllButAPage(folder / "filler");

    // The header and 63 entries fill the bill's page exactly; the 64th does
    // not fit.
    std::string input = "2\n";
    std::string bill = records::kHeader;
    int entries = history_fills ? 1 : 64;
    for (int i = 0; i < entries; ++i) {
      input += "3\n1\n4\n";
      if (i < 63) bill += records::Entry(roti, "4");
    }
    ProgramProcess program;
    std::string err;
    ASSERT_TRUE(program.Start(SMALL_DISK_EXE, {}, &err)) << err;
    program.Send(input + "5\n");
    Ending ending = program.Finish();

    EXPECT_EQ(ending.status, 1);
    std::string file = history_fills ? "order-history.txt: " : "bill.txt: ";
    EXPECT_EQ(ending.err.rfind("order-console: ", 0), 0u) << ending.err;
    EXPECT_NE(ending.err.find(file), std::string::npos) << ending.err;
    EXPECT_EQ(ReadFileBytes(paths.bill), bill);
    EXPECT_EQ(ReadFileBytes(paths.history), history);
    std::vector<RecordBill> bills;
    EXPECT_TRUE(ParseBillFile(*ReadFileBytes(paths.bill), &bills, &err)) << err;
    EXPECT_TRUE(ParseHistoryFile(*ReadFileBytes(paths.history), &bills, &err)) << err;
    fs::remove(folder / "filler");
  }
}

}  // namespace
}  // namespace order_console

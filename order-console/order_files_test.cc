#include "order_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "test_records.h"
#include "test_thread.h"
#include "test_util.h"

namespace order_console {
namespace {

// A test's data files are its own.
constexpr RecordOwner kMine = RecordOwner::kRunningUser;

TEST(BillEntryTest, IsTheDishLineQuantityAndBorder) {
  EXPECT_EQ(BillEntry(records::DishLine(3, 1), "4"), records::Entry(3, 1, "4"));
}

TEST(DataPathsTest, JoinsTheDataFolderUnderTheBase) {
  std::string sep(1, kPathSeparator);
  DataPaths paths("base" + sep);
  EXPECT_EQ(paths.bill, "base" + sep + "file handling" + sep + "bill.txt");
  EXPECT_EQ(DataPaths("base").history, "base" + sep + "file handling" + sep + "order-history.txt");
}

class OrderFilesTest : public testing::Test {
 protected:
  DataFolder folder_;
  const DataPaths& paths_ = folder_.paths();
  std::string err_;
};

TEST_F(OrderFilesTest, BillFileIsHeldUntilTheBillIsArchived) {
  OrderFiles first(paths_, kMine), second(paths_, kMine);
  ASSERT_TRUE(first.OpenBill(&err_)) << err_;
  EXPECT_FALSE(second.OpenBill(&err_));
  // Where the system tells, the holder follows.
  EXPECT_EQ(err_.rfind(paths_.bill + ": in use by another order console", 0), 0u) << err_;
  ASSERT_TRUE(first.AppendBillHeader(&err_)) << err_;
  std::string bill;
  ASSERT_TRUE(first.FinishBill(&bill, &err_)) << err_;
  EXPECT_EQ(bill, records::kHeader);
  ASSERT_TRUE(first.ArchiveBill(bill, &err_)) << err_;
  OrderFiles third(paths_, kMine);
  EXPECT_TRUE(third.OpenBill(&err_)) << err_;
}

// A record with other names opens all the same, and the administrator is
// told, once a run, how many there are and how to find them.
TEST_F(OrderFilesTest, OtherNamesOfARecordAreToldOnce) {
  namespace fs = std::filesystem;
  const fs::path elsewhere = fs::path(paths_.bill).parent_path().parent_path();
  fs::create_hard_link(paths_.bill, elsewhere / "bill name");
  fs::create_hard_link(paths_.history, elsewhere / "history name");
  fs::create_hard_link(paths_.history, elsewhere / "history name 2");
  OrderFiles files(paths_, kMine);
  ASSERT_TRUE(files.OpenBill(&err_)) << err_;
  for (int view = 0; view < 2; ++view) {
    ASSERT_TRUE(files.ReadOrderHistory([](std::string_view) {}, &err_)) << err_;
  }
  const std::string find = kFindOtherNames;
  EXPECT_EQ(files.notes(),
            (std::vector<std::string>{
                paths_.bill +
                    ": has another name besides this one (a hard link made elsewhere); "
                    "an administrator should find it (" +
                    find + ") and remove it",
                paths_.history +
                    ": has 2 other names besides this one (hard links made "
                    "elsewhere); an administrator should find them (" +
                    find + ") and remove them"}));
  files.ArchiveBill("", &err_);
  for (const char* name : {"bill name", "history name", "history name 2"})
    fs::remove(elsewhere / name);
}

TEST_F(OrderFilesTest, ArchiveWaitsForAMomentaryHoldOnTheHistory) {
  HeldFile other;
  ASSERT_EQ(other.Open(paths_.history, Hold::kExclusive, &err_), IoStatus::kOk);
  std::thread release([&other] {
    SleepMilliseconds(300);
    other.Close();
  });
  OrderFiles files(paths_, kMine);
  bool archived = files.ArchiveBill("B", &err_);
  release.join();
  EXPECT_TRUE(archived) << err_;
  EXPECT_EQ(ReadFileBytes(paths_.history), "B" + records::kSeparator);
}

TEST_F(OrderFilesTest, HistoryIsStreamedWholeInPieces) {
  std::string history;
  for (int i = 0; history.size() < 300000; ++i) history += "bill " + std::to_string(i) + "\r\n";
  WriteFileBytes(paths_.history, history);
  OrderFiles files(paths_, kMine);
  std::string shown;
  size_t pieces = 0;
  ASSERT_TRUE(files.ReadOrderHistory(
      [&](std::string_view piece) {
        shown += piece;
        ++pieces;
      },
      &err_));
  EXPECT_EQ(shown, history);
  EXPECT_GT(pieces, 1u);
}

// How the two data files are held while another console uses them; the
// history holds an earlier "H".
class OrderFilesHoldTest : public OrderFilesTest {
 protected:
  OrderFilesHoldTest() { folder_.Fill("", "H"); }
};

// A view that meets an archive in progress waits for it, and sees it whole.
TEST_F(OrderFilesHoldTest, ViewWaitsForAnArchiveInProgress) {
  HeldFile archive;
  ASSERT_EQ(archive.Open(paths_.history, Hold::kExclusive, &err_), IoStatus::kOk) << err_;
  std::thread finish([&archive] {
    SleepMilliseconds(300);
    std::string err;
    archive.Append("B", &err);
    archive.Close();
  });
  OrderFiles files(paths_, kMine);
  std::string shown;
  bool read = files.ReadOrderHistory([&shown](std::string_view piece) { shown += piece; }, &err_);
  finish.join();
  EXPECT_TRUE(read) << err_;
  EXPECT_EQ(shown, "HB");
}

// Views share the history with each other, and release it while they show
// a piece, so an archive gets in between two pieces of a slow view.
TEST_F(OrderFilesHoldTest, ViewsShareAndNeverHoldWhileShowing) {
  std::string history(300 * 1024, 'h');
  WriteFileBytes(paths_.history, history);
  OrderFiles slow(paths_, kMine), other(paths_, kMine), order(paths_, kMine);
  std::string shown, other_shown;
  bool archived = false;
  ASSERT_TRUE(slow.ReadOrderHistory(
      [&](std::string_view piece) {
        if (shown.empty()) {
          EXPECT_TRUE(other.ReadOrderHistory(
              [&other_shown](std::string_view p) { other_shown += p; }, &err_))
              << err_;
          archived = order.ArchiveBill("B", &err_);
        }
        shown += piece;
      },
      &err_))
      << err_;
  EXPECT_TRUE(archived) << err_;
  EXPECT_EQ(shown, history);  // as it was when the view began
  EXPECT_EQ(other_shown, history);
  EXPECT_EQ(ReadFileBytes(paths_.history), history + "B" + records::kSeparator);
}

// The bill file stays held until the bill is in the history, so a second
// order cannot reach the history before the first. Asked while the archive
// is seen waiting for the history, after the moment a bill released early
// would be free.
TEST_F(OrderFilesHoldTest, BillIsHeldWhileItIsArchived) {
  OrderFiles first(paths_, kMine);
  ASSERT_TRUE(first.OpenBill(&err_)) << err_;
  ASSERT_TRUE(first.AppendBillHeader(&err_)) << err_;
  std::string bill;
  ASSERT_TRUE(first.FinishBill(&bill, &err_)) << err_;

  HeldFile history;
  ASSERT_EQ(history.Open(paths_.history, Hold::kExclusive, &err_), IoStatus::kOk) << err_;
  std::atomic<uint64_t> archiving = 0;
  std::thread archive([&] {
    archiving = CurrentThreadId();
    std::string err;
    EXPECT_TRUE(first.ArchiveBill(bill, &err)) << err;
  });
  // The archive sleeps only between its tries to open the history.
  bool waits = false;
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       !waits && std::chrono::steady_clock::now() < end; std::this_thread::yield())
    waits = archiving != 0 && ThreadSleeps(archiving);
  OrderFiles second(paths_, kMine);
  std::string err;
  bool second_got_bill = waits && second.OpenBill(&err);
  history.Close();
  archive.join();
  ASSERT_TRUE(waits) << "the archive was never seen waiting for the history";
  EXPECT_FALSE(second_got_bill);
  EXPECT_TRUE(second.OpenBill(&err)) << err;
}

// A bill cut short by a program that ignores the hold is never added to.
TEST_F(OrderFilesHoldTest, BillShortenedBehindTheHoldIsSaid) {
  OrderFiles files(paths_, kMine);
  ASSERT_TRUE(files.OpenBill(&err_)) << err_;
  ASSERT_TRUE(files.AppendBillHeader(&err_)) << err_;
  WriteFileBytes(paths_.bill, "");
  if (ReadFileBytes(paths_.bill) != "")
    GTEST_SKIP() << "the hold keeps every other program out of the bill here";
  EXPECT_FALSE(files.AppendBillEntry("\r\n|  Roti                  |", "1", &err_));
  EXPECT_EQ(err_, paths_.bill + ": changed by another program during this order");
  std::string bill;
  EXPECT_FALSE(files.FinishBill(&bill, &err_));
  EXPECT_EQ(ReadFileBytes(paths_.bill), "");
}

}  // namespace
}  // namespace order_console

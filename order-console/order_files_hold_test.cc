// How the two data files are held while another console uses them.

#include <gtest/gtest.h>

#include <thread>

#include "order_files.h"
#include "test_util.h"

namespace order_console {
namespace {

class OrderFilesHoldTest : public testing::Test {
 protected:
  OrderFilesHoldTest() : paths_(dir_.path().string()) {
    WriteFileBytes(paths_.bill, "");
    WriteFileBytes(paths_.history, "H");
  }
  ScopedTempDir dir_;
  DataPaths paths_;
  std::string err_;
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
  OrderFiles files(paths_);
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
  OrderFiles slow(paths_), other(paths_), order(paths_);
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
  EXPECT_EQ(ReadFileBytes(paths_.history), history + "B" + std::string(kHistorySeparator));
}

// The bill file stays held until the bill is in the history, so a second
// order cannot reach the history before the first.
TEST_F(OrderFilesHoldTest, BillIsHeldWhileItIsArchived) {
  OrderFiles first(paths_);
  ASSERT_TRUE(first.OpenBill(&err_)) << err_;
  ASSERT_TRUE(first.AppendBillHeader(&err_)) << err_;
  std::string bill;
  ASSERT_TRUE(first.FinishBill(&bill, &err_)) << err_;

  HeldFile history;
  ASSERT_EQ(history.Open(paths_.history, Hold::kExclusive, &err_), IoStatus::kOk) << err_;
  bool second_got_bill = true;
  std::thread archive([&] {
    std::string err;
    EXPECT_TRUE(first.ArchiveBill(bill, &err)) << err;
  });
  SleepMilliseconds(200);  // the archive now waits for the history
  OrderFiles second(paths_);
  std::string err;
  second_got_bill = second.OpenBill(&err);
  history.Close();
  archive.join();
  EXPECT_FALSE(second_got_bill);
  EXPECT_TRUE(second.OpenBill(&err)) << err;
}

// A bill cut short by a program that ignores the hold is never added to.
TEST_F(OrderFilesHoldTest, BillShortenedBehindTheHoldIsSaid) {
  OrderFiles files(paths_);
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

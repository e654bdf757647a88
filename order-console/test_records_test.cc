/*
 * Checks the strict bill and history readers against records built from the shared texts. It
 * checks that whole bills come back with their exact bytes and entries, that every cut falling
 * inside a record is refused, and that bytes from outside the record set are refused. Expected
 * records are built with records::Entry and DishLine, so they follow test_records.txt.
 */
#include "test_records.h"

#include <gtest/gtest.h>

#include <set>

namespace order_console {
namespace {

using records::Entry;
using records::kHeader;
using records::kSeparator;

// DishLine counts from 1, so these are the first dish lines of categories 3 and 4.
const std::string kRoti = records::DishLine(3, 1);
const std::string kLassi = records::DishLine(4, 1);

// Two bills, the second with a quantity that holds "|" and one left empty.
const std::string kFirst = kHeader + Entry(kRoti, "2");
const std::string kSecond = kHeader + Entry(kLassi, "a|b") + Entry(kRoti, "");

TEST(TestRecordsTest, ReadsWholeBillsAndArchives) {
  std::vector<RecordBill> bills;
  std::string err;
  ASSERT_TRUE(ParseBillFile(kFirst + kSecond, &bills, &err)) << err;
  ASSERT_EQ(bills.size(), 2u);
  EXPECT_EQ(bills[1].bytes, kSecond);
  ASSERT_EQ(bills[1].entries.size(), 2u);
  EXPECT_EQ(bills[1].entries[0].dish_line, kLassi);
  EXPECT_EQ(bills[1].entries[0].quantity, "a|b");
  EXPECT_EQ(bills[1].entries[1].quantity, "");

  ASSERT_TRUE(ParseHistoryFile(kFirst + kSeparator + kSecond + kSeparator, &bills, &err)) << err;
  EXPECT_EQ(bills.size(), 2u);
  // An empty file is zero bills and succeeds, and the two bills left by the earlier call are gone
  // afterwards.
  EXPECT_TRUE(ParseBillFile("", &bills, &err));
  EXPECT_TRUE(bills.empty());
}

// A file cut anywhere but between records is refused, whatever the cut.
TEST(TestRecordsTest, RefusesEveryCutInsideARecord) {
  const std::string bill_file = kFirst + kSecond;
  // These are the only whole-record boundaries: empty, a header alone (zero entries is a whole
  // bill), the first bill, the second header, the second bill's first entry, and the whole file.
  const std::set<size_t> bill_ends = {0,
                                      kHeader.size(),
                                      kFirst.size(),
                                      kFirst.size() + kHeader.size(),
                                      kFirst.size() + kHeader.size() + Entry(kLassi, "a|b").size(),
                                      bill_file.size()};
  const std::string history = kFirst + kSeparator + kSecond + kSeparator;
  // Each archived bill needs its separator, so a bare header or bill is not a boundary here.
  const std::set<size_t> history_ends = {0, kFirst.size() + kSeparator.size(), history.size()};
  std::vector<RecordBill> bills;
  std::string err;
  // The cut runs up to and including the size, so the untouched file is checked too.
  for (size_t cut = 0; cut <= bill_file.size(); ++cut)
    EXPECT_EQ(ParseBillFile(bill_file.substr(0, cut), &bills, &err), bill_ends.count(cut) == 1)
        << "bill file cut at " << cut;
  for (size_t cut = 0; cut <= history.size(); ++cut)
    EXPECT_EQ(ParseHistoryFile(history.substr(0, cut), &bills, &err), history_ends.count(cut) == 1)
        << "history cut at " << cut;
}

TEST(TestRecordsTest, RefusesForeignBytes) {
  std::vector<RecordBill> bills;
  std::string err;
  for (const std::string& bad :
       {kFirst + "Enter Your Option(1-2) >", "order-console: x\n" + kFirst,
        kHeader + Entry("\r\n|  Roti\r\n                |", "1"),
        kHeader + Entry(kRoti, std::string(51, 'q')), kHeader + Entry(kRoti, "1\r2")}) {
    EXPECT_FALSE(ParseBillFile(bad, &bills, &err)) << bad;
  }
  EXPECT_FALSE(ParseHistoryFile(kFirst, &bills, &err));  // no separator
  EXPECT_FALSE(ParseHistoryFile(kFirst + kSeparator + kSeparator, &bills, &err));
  // The error from the last refused call names the byte position.
  EXPECT_NE(err.find("at byte"), std::string::npos) << err;
}

}  // namespace
}  // namespace order_console

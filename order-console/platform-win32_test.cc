// HeldFile on Windows: a record with other names opens, and says how many
// (the administrator is told), where a link is refused.

#include "platform.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "test_util.h"

namespace order_console {
namespace {

TEST(HeldFileTest, ASecondNameOpensAndIsCounted) {
  ScopedTempDir dir;
  const std::string record = (dir.path() / "bill.txt").string();
  const std::string other = (dir.path() / "elsewhere.txt").string();
  const std::string third = (dir.path() / "third.txt").string();
  WriteFileBytes(record, "kept");
  for (Hold hold : {Hold::kExclusive, Hold::kShared}) {
    HeldFile file;
    std::string err;
    ASSERT_EQ(file.Open(record, hold, &err), IoStatus::kOk) << err;
    EXPECT_EQ(file.other_names(), 0u);
  }
  ASSERT_TRUE(CreateHardLinkA(other.c_str(), record.c_str(), nullptr)) << GetLastError();
  ASSERT_TRUE(CreateHardLinkA(third.c_str(), record.c_str(), nullptr)) << GetLastError();
  for (Hold hold : {Hold::kExclusive, Hold::kShared}) {
    HeldFile file;
    std::string err;
    ASSERT_EQ(file.Open(record, hold, &err), IoStatus::kOk) << err;
    EXPECT_EQ(file.other_names(), 2u);
  }
  // The count is the last open's: the same object opening a file of one name.
  HeldFile file;
  std::string err;
  ASSERT_EQ(file.Open(record, Hold::kShared, &err), IoStatus::kOk) << err;
  file.Close();
  ASSERT_TRUE(DeleteFileA(other.c_str())) << GetLastError();
  ASSERT_TRUE(DeleteFileA(third.c_str())) << GetLastError();
  ASSERT_EQ(file.Open(record, Hold::kShared, &err), IoStatus::kOk) << err;
  EXPECT_EQ(file.other_names(), 0u);
}

}  // namespace
}  // namespace order_console

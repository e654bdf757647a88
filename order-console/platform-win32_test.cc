// HeldFile on Windows: a record with a second name opens, with a note for
// the administrator, where a link is refused.

#include "platform.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "test_util.h"

namespace order_console {
namespace {

TEST(HeldFileTest, ASecondNameOpensWithANoteForTheAdministrator) {
  ScopedTempDir dir;
  const std::string record = (dir.path() / "bill.txt").string();
  const std::string other = (dir.path() / "elsewhere.txt").string();
  WriteFileBytes(record, "kept");
  for (Hold hold : {Hold::kExclusive, Hold::kShared}) {
    HeldFile file;
    std::string err;
    ASSERT_EQ(file.Open(record, hold, &err), IoStatus::kOk) << err;
    EXPECT_EQ(file.note(), "");
  }
  ASSERT_TRUE(CreateHardLinkA(other.c_str(), record.c_str(), nullptr)) << GetLastError();
  for (Hold hold : {Hold::kExclusive, Hold::kShared}) {
    HeldFile file;
    std::string err;
    ASSERT_EQ(file.Open(record, hold, &err), IoStatus::kOk) << err;
    EXPECT_EQ(file.note(),
              "has another name besides this one (a hard link made elsewhere); an administrator "
              "should find it (fsutil hardlink list with this path) and remove it");
  }
  const std::string third = (dir.path() / "third.txt").string();
  ASSERT_TRUE(CreateHardLinkA(third.c_str(), record.c_str(), nullptr)) << GetLastError();
  {
    HeldFile file;
    std::string err;
    ASSERT_EQ(file.Open(record, Hold::kExclusive, &err), IoStatus::kOk) << err;
    EXPECT_EQ(file.note(),
              "has 2 other names besides this one (hard links made elsewhere); an administrator "
              "should find them (fsutil hardlink list with this path) and remove them");
  }
  ASSERT_TRUE(DeleteFileA(third.c_str())) << GetLastError();
  // The note is the last open's: the same object opening a file of one name.
  HeldFile file;
  std::string err;
  ASSERT_EQ(file.Open(record, Hold::kShared, &err), IoStatus::kOk) << err;
  file.Close();
  ASSERT_TRUE(DeleteFileA(other.c_str())) << GetLastError();
  ASSERT_EQ(file.Open(record, Hold::kShared, &err), IoStatus::kOk) << err;
  EXPECT_EQ(file.note(), "");
}

}  // namespace
}  // namespace order_console

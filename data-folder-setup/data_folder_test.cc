// The data folder's setup in-process, on folders the test makes: what the
// ACLs grant, a new data folder, and one that older versions left loose.
// Under Wine a descriptor is kept only as Unix mode bits, shown back as
// grants to the owner, SYSTEM and Everyone: enough to see who lost what.

#include "data_folder.h"

#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace order_console {
namespace {

namespace fs = std::filesystem;

struct Grant {
  WELL_KNOWN_SID_TYPE who;
  ACCESS_MASK access;
  BYTE inheritance;
};

// The descriptor `sddl` makes: owned by the Administrators, a protected DACL
// with exactly `grants`, in order.
void ExpectDescriptor(const wchar_t* sddl, const std::vector<Grant>& grants) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  ASSERT_TRUE(
      ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, nullptr));
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(sd, &control, &revision);
  EXPECT_TRUE(control & SE_DACL_PROTECTED) << "an inherited grant would get in";
  PSID owner = nullptr;
  PACL dacl = nullptr;
  BOOL present = FALSE, defaulted = FALSE;
  GetSecurityDescriptorOwner(sd, &owner, &defaulted);
  EXPECT_TRUE(owner && IsWellKnownSid(owner, WinBuiltinAdministratorsSid));
  GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted);
  ASSERT_TRUE(present && dacl);
  ASSERT_EQ(dacl->AceCount, grants.size());
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    ACCESS_ALLOWED_ACE* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
    EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_TRUE(IsWellKnownSid(&ace->SidStart, grants[i].who)) << "ACE " << i;
    EXPECT_EQ(ace->Mask, grants[i].access) << "ACE " << i;
    EXPECT_EQ(ace->Header.AceFlags, grants[i].inheritance) << "ACE " << i;
  }
  LocalFree(sd);
}

TEST(DataFolderAclTest, UsersMayListTheFoldersAndReadAndAppendToTheRecordsOnly) {
  constexpr BYTE kInherited = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
  constexpr ACCESS_MASK kSeeOnly = FILE_READ_ATTRIBUTES | FILE_READ_EA | READ_CONTROL | SYNCHRONIZE;
  ExpectDescriptor(kFolderSddl,
                   {{WinLocalSystemSid, FILE_ALL_ACCESS, kInherited},
                    {WinBuiltinAdministratorsSid, FILE_ALL_ACCESS, kInherited},
                    {WinBuiltinUsersSid, FILE_LIST_DIRECTORY | FILE_TRAVERSE | kSeeOnly, 0}});
  ExpectDescriptor(kRecordSddl,
                   {{WinLocalSystemSid, FILE_ALL_ACCESS, 0},
                    {WinBuiltinAdministratorsSid, FILE_ALL_ACCESS, 0},
                    {WinBuiltinUsersSid, FILE_READ_DATA | FILE_APPEND_DATA | kSeeOnly, 0}});
}

TEST(DataFolderBaseTest, RefusesABaseThatIsNotAFolderBelowARoot) {
  for (const wchar_t* base :
       {L"order-console", L"\\ProgramData\\order-console", L"C:", L"C:\\", L"C:order-console",
        L"C:\\ProgramData\\", L"\\\\server\\share", L"C:\\ProgramData\\\\order-console", L"C:/"}) {
    std::string line;
    EXPECT_EQ(SetUpDataFolder(base, &line), SetupStatus::kRefusedBase) << Utf8(base);
    EXPECT_NE(line.find(": not an absolute folder path"), std::string::npos) << line;
  }
}

// Who other than SYSTEM, the Administrators and the owner may change `path`
// or what it holds, as this system shows it: their grants of write, append
// (to a folder: add a folder), delete and re-permit, with the SID.
std::string OthersWhoMayChange(const fs::path& path, bool record) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  DWORD error = GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT,
                                      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                      &owner, nullptr, &dacl, nullptr, &sd);
  if (error != ERROR_SUCCESS) return "GetNamedSecurityInfoW failed: " + std::to_string(error);
  ACCESS_MASK changes = FILE_WRITE_DATA | DELETE | WRITE_DAC | WRITE_OWNER | FILE_DELETE_CHILD |
                        FILE_WRITE_ATTRIBUTES | (record ? 0 : FILE_APPEND_DATA);
  std::ostringstream found;
  for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
    ACCESS_ALLOWED_ACE* ace = nullptr;
    GetAce(dacl, i, reinterpret_cast<void**>(&ace));
    PSID sid = &ace->SidStart;
    if (ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE || !(ace->Mask & changes) ||
        IsWellKnownSid(sid, WinLocalSystemSid) ||
        IsWellKnownSid(sid, WinBuiltinAdministratorsSid) || EqualSid(sid, owner))
      continue;
    char* text = nullptr;
    ConvertSidToStringSidA(sid, &text);
    found << text << ":0x" << std::hex << (ace->Mask & changes) << " ";
    LocalFree(text);
  }
  LocalFree(sd);
  return found.str();
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The base in a fresh temporary folder, removed with what it holds.
class DataFolderTest : public testing::Test {
 protected:
  DataFolderTest() {
    wchar_t name[MAX_PATH];
    fs::path temp = fs::temp_directory_path();
    GetTempFileNameW(temp.c_str(), L"dfs", 0, name);
    fs::remove(name);
    top_ = name;
    fs::create_directory(top_);
    base_ = top_ / "order-console";
  }
  ~DataFolderTest() override {
    std::error_code ignored;
    fs::remove_all(top_, ignored);
  }

  struct Item {
    fs::path path;
    bool record;
  };
  std::vector<Item> Items() const {
    fs::path data = base_ / "file handling";
    return {{base_, false},
            {data, false},
            {data / "bill.txt", true},
            {data / "order-history.txt", true}};
  }

  SetupStatus Run() {
    line_.clear();
    return SetUpDataFolder(base_.wstring(), &line_);
  }

  fs::path top_, base_;
  std::string line_;
};

TEST_F(DataFolderTest, MakesTheFoldersAndEmptyRecordsThatOnlyAdministratorsMayChange) {
  ASSERT_EQ(Run(), SetupStatus::kDone) << line_;
  EXPECT_EQ(line_, "");
  for (const Item& item : Items()) {
    SCOPED_TRACE(item.path.string());
    EXPECT_EQ(fs::is_regular_file(item.path), item.record);
    EXPECT_EQ(fs::is_directory(item.path), !item.record);
    if (item.record) {
      EXPECT_EQ(fs::file_size(item.path), 0u);
    }
    EXPECT_EQ(OthersWhoMayChange(item.path, item.record), "");
  }
  // Again, over what it made.
  EXPECT_EQ(Run(), SetupStatus::kDone) << line_;
}

// What the versions before left: 1.0.0 let Users modify everything,
// inherited; 1.1.0 let Users write over the records' data. Any user could
// have changed such a tree; the setup closes it and keeps the records' bytes.
TEST_F(DataFolderTest, ClosesALooseDataFolderAndKeepsTheRecordsBytes) {
  struct Loose {
    const char* name;
    const wchar_t* folder;
    const wchar_t* record;
  };
  const Loose kLoose[] = {
      {"1.0.0", L"D:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;BU)(A;OICI;FA;;;WD)",
       L"D:(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1301bf;;;BU)(A;;FA;;;WD)"},
      {"1.1.0", L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;;0x1200a9;;;BU)",
       L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x12019f;;;BU)(A;;0x12019f;;;WD)"},
  };
  for (const Loose& loose : kLoose) {
    SCOPED_TRACE(loose.name);
    fs::remove_all(base_);
    fs::create_directories(base_ / "file handling");
    const std::string bytes[] = {"\r\n+-------Generated Bill-------+", "\r\n*****"};
    int next = 0;
    for (const Item& item : Items()) {
      if (item.record) std::ofstream(item.path, std::ios::binary) << bytes[next++];
      PSECURITY_DESCRIPTOR sd = nullptr;
      ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
          item.record ? loose.record : loose.folder, SDDL_REVISION_1, &sd, nullptr));
      ASSERT_TRUE(SetFileSecurityW(item.path.c_str(), DACL_SECURITY_INFORMATION, sd));
      LocalFree(sd);
    }
    ASSERT_NE(OthersWhoMayChange(Items()[2].path, true), "") << "the loose tree as made";

    ASSERT_EQ(Run(), SetupStatus::kDone) << line_;
    next = 0;
    for (const Item& item : Items()) {
      SCOPED_TRACE(item.path.string());
      EXPECT_EQ(OthersWhoMayChange(item.path, item.record), "");
      if (item.record) {
        EXPECT_EQ(ReadBytes(item.path), bytes[next++]);
      }
    }
  }
}

}  // namespace
}  // namespace order_console

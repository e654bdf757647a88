// The Linux side of platform.h that a whole program shows only in part:
// whose records a held file accepts, who holds one, and the process a
// set-ID program makes of itself.

#include "platform.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>

#include "test_util.h"

namespace order_console {
namespace {

namespace fs = std::filesystem;

std::string NameOf(uid_t uid) {
  passwd* entry = getpwuid(uid);
  return entry != nullptr ? entry->pw_name : "uid " + std::to_string(uid);
}

// Stands for the uid of whoever runs the test.
constexpr uid_t kMe = static_cast<uid_t>(-1);
constexpr uid_t kNobody = 65534;
constexpr uid_t kNameless = 4000000;  // a uid no user has

struct OwnerCase {
  std::string name;
  RecordOwner owner;
  uid_t file_uid = kMe;
  bool named_twice = false;  ///< a second hard link lies beside the file
  std::string said = "";     ///< why it is refused, "ME" the running user's name; empty: it opens
  bool not_as_root = false;  ///< the case is another one's when root runs it
};

void PrintTo(const OwnerCase& c, std::ostream* os) { *os << c.name; }

class HeldFileOwnerTest : public testing::TestWithParam<OwnerCase> {};

TEST_P(HeldFileOwnerTest, OpensOnlyTheOwnersRecords) {
  const OwnerCase& c = GetParam();
  uid_t file_uid = c.file_uid == kMe ? getuid() : c.file_uid;
  if (c.file_uid != kMe && c.file_uid != 0 && file_uid == getuid())
    GTEST_SKIP() << "the test runs as that user";
  if (file_uid != getuid() && geteuid() != 0)
    GTEST_SKIP() << "needs root: only root can give a file to another user";
  if (c.not_as_root && getuid() == 0) GTEST_SKIP() << "root's own file is root's";
  if (file_uid == kNameless && getpwuid(kNameless) != nullptr) GTEST_SKIP() << "uid has a name";
  ScopedTempDir dir;
  const std::string path = (dir.path() / "record").string();
  WriteFileBytes(path, "");
  if (c.named_twice) fs::create_hard_link(path, dir.path() / "second name");
  if (file_uid != getuid()) {
    ASSERT_EQ(chown(path.c_str(), file_uid, static_cast<gid_t>(-1)), 0);
  }

  std::string said = c.said, err;
  if (size_t me = said.find("ME"); me != std::string::npos) said.replace(me, 2, NameOf(getuid()));
  for (Hold hold : {Hold::kExclusive, Hold::kShared}) {
    HeldFile file(c.owner);
    IoStatus status = file.Open(path, hold, &err);
    if (said.empty()) {
      EXPECT_EQ(status, IoStatus::kOk) << err;
      if (c.named_twice) {
        EXPECT_EQ(file.other_names(), 1u);
      } else {
        EXPECT_EQ(file.other_names(), 0u);
      }
    } else {
      EXPECT_EQ(status, IoStatus::kFailed);
      EXPECT_EQ(err, said);
      EXPECT_EQ(file.other_names(), 0u);
    }
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Owners, HeldFileOwnerTest,
    testing::Values(
        OwnerCase{.name = "RunningUsersOwn", .owner = RecordOwner::kRunningUser},
        OwnerCase{.name = "RunningUsersOwnNamedTwice", .owner = RecordOwner::kRunningUser,
                  .named_twice = true},
        OwnerCase{.name = "RunningUsersForAnInstalledProgram", .owner = RecordOwner::kRoot,
                  .said = "owned by ME, not root", .not_as_root = true}),
    [](const testing::TestParamInfo<OwnerCase>& c) { return c.param.name; });

// Files of another user's, or of root's for a user who is not: only root
// can make them.
INSTANTIATE_TEST_SUITE_P(
    OwnersAsRoot, HeldFileOwnerTest,
    testing::Values(
        OwnerCase{.name = "RootsForAnInstalledProgram", .owner = RecordOwner::kRoot,
                  .file_uid = 0},
        OwnerCase{.name = "AnotherUsers", .owner = RecordOwner::kRunningUser,
                  .file_uid = kNobody, .said = "owned by nobody, not ME"},
        OwnerCase{.name = "AnotherUsersNamedTwice", .owner = RecordOwner::kRunningUser,
                  .file_uid = kNobody, .named_twice = true, .said = "owned by nobody, not ME"},
        OwnerCase{.name = "AnotherUsersForAnInstalledProgram", .owner = RecordOwner::kRoot,
                  .file_uid = kNobody, .said = "owned by nobody, not root"},
        OwnerCase{.name = "NamelessOwner", .owner = RecordOwner::kRunningUser,
                  .file_uid = kNameless, .said = "owned by uid 4000000, not ME"}),
    [](const testing::TestParamInfo<OwnerCase>& c) { return c.param.name; });
// clang-format on

// The message of a held file names the process and user that hold it, here
// this test's own, whichever hold keeps the other out.
TEST(HeldFileHolderTest, NamesWhoHoldsTheFile) {
  ScopedTempDir dir;
  const std::string path = (dir.path() / "record").string();
  WriteFileBytes(path, "");
  const std::string said = "in use by another order console (user " + NameOf(getuid()) +
                           ", process " + std::to_string(getpid()) + ")";
  struct {
    Hold held, wanted;
  } cases[] = {{Hold::kExclusive, Hold::kExclusive},
               {Hold::kExclusive, Hold::kShared},
               {Hold::kShared, Hold::kExclusive}};
  for (const auto& c : cases) {
    HeldFile holder, other;
    std::string err;
    ASSERT_EQ(holder.Open(path, c.held, &err), IoStatus::kOk) << err;
    EXPECT_EQ(other.Open(path, c.wanted, &err), IoStatus::kHeld);
    EXPECT_EQ(err, said);
  }
}

// In a child of the test, from an environment and limits its caller chose:
// sets the process up, then ends with 0 when only the locale's names are
// left and no core file can be written, else with 1 and what is wrong on
// standard error.
void SetUpAndCheck() {
  setenv("LANG", "C.UTF-8", 1);
  setenv("LANGUAGE", "en", 1);
  setenv("LC_ALL", "C", 1);
  setenv("LC_CTYPE", "C.UTF-8", 1);
  for (const char* name : {"LANGX", "XLC_ALL", "LD_LIBRARY_PATH", "HOME", "PATH", "TZ"})
    setenv(name, "C", 1);
  setenv("LC_MESSAGES", "/tmp/a-locale-of-the-callers", 1);
  rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
  setrlimit(RLIMIT_CORE, &unlimited);
  prctl(PR_SET_DUMPABLE, 1);

  SetUpProcess();
  std::string wrong;
  for (const char* name : {"LANG", "LANGUAGE", "LC_ALL", "LC_CTYPE"})
    if (getenv(name) == nullptr) wrong += std::string(name) + " dropped; ";
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string variable(*entry);
    bool locale = variable.starts_with("LANG=") || variable.starts_with("LANGUAGE=") ||
                  variable.starts_with("LC_");
    if (!locale || variable.find('/') != std::string::npos)
      wrong += variable.substr(0, variable.find('=')) + " kept; ";  // values may be secrets
  }
  rlimit core;
  if (getrlimit(RLIMIT_CORE, &core) != 0 || core.rlim_cur != 0 || core.rlim_max != 0)
    wrong += "core files allowed; ";
  if (prctl(PR_GET_DUMPABLE) != 0) wrong += "dumpable; ";
  fprintf(stderr, "%s", wrong.c_str());
  _exit(wrong.empty() ? 0 : 1);
}

// SetUpProcess changes the whole process, so it runs in a child of its own.
TEST(SetUpProcessDeathTest, KeepsOnlyTheLocaleAndNoCore) {
  EXPECT_EXIT(SetUpAndCheck(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace order_console

#include "data_folder.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>
#include <winternl.h>

#include <algorithm>
#include <memory>

namespace order_console {

std::string Utf8(const std::wstring& text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                 nullptr, nullptr);
  std::string bytes(static_cast<size_t>(size > 0 ? size : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                      nullptr, nullptr);
  return bytes;
}

namespace {

constexpr NTSTATUS kNameCollision = static_cast<NTSTATUS>(0xC0000035);

// What the checks and the changes need of an entry: its attributes and owner,
// its ACL and owner set. Without FILE_SHARE_DELETE nobody can rename or
// delete it while it is open.
constexpr DWORD kAccess = READ_CONTROL | WRITE_DAC | WRITE_OWNER | FILE_READ_ATTRIBUTES;
constexpr DWORD kFolderAccess = kAccess | FILE_LIST_DIRECTORY | FILE_TRAVERSE;
constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

std::string Reason(DWORD error) {
  char text[512];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           error, 0, text, sizeof text, nullptr);
  while (n > 0 &&
         (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ' || text[n - 1] == '.'))
    --n;
  if (n == 0) return "error " + std::to_string(error);
  return std::string(text, n);
}

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

struct LocalFreer {
  void operator()(void* memory) const { LocalFree(memory); }
};
using LocalMemory = std::unique_ptr<void, LocalFreer>;

// An entry of the data folder, with how it is shown in messages.
struct Entry {
  std::wstring path;
  bool folder;
};

class Setup {
 public:
  explicit Setup(std::string* line) : line_(line) {}

  bool Prepare();
  SetupStatus MakeBase(const Entry& entry, Handle* handle);
  SetupStatus MakeChild(HANDLE parent, const std::wstring& name, const Entry& entry,
                        Handle* handle);

 private:
  SetupStatus Adopt(HANDLE handle, DWORD name_attributes, const Entry& entry);
  SetupStatus Fail(const Entry& entry, DWORD error) {
    *line_ = Utf8(entry.path) + ": " + Reason(error);
    return SetupStatus::kFailed;
  }
  SetupStatus Planted(const Entry& entry, const std::string& what) {
    *line_ = Utf8(entry.path) + ": " + what + "; remove it first";
    return SetupStatus::kPlanted;
  }
  PSECURITY_DESCRIPTOR Descriptor(const Entry& entry) const {
    return (entry.folder ? folder_sd_ : record_sd_).get();
  }

  std::string* line_;
  LocalMemory folder_sd_, record_sd_;
  std::unique_ptr<char[]> user_;  // TOKEN_USER of whoever runs the setup
};

bool Setup::Prepare() {
  PSECURITY_DESCRIPTOR folder = nullptr, record = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kFolderSddl, SDDL_REVISION_1, &folder,
                                                            nullptr) ||
      !ConvertStringSecurityDescriptorToSecurityDescriptorW(kRecordSddl, SDDL_REVISION_1, &record,
                                                            nullptr)) {
    *line_ = "the ACLs: " + Reason(GetLastError());
    LocalFree(folder);
    return false;
  }
  folder_sd_.reset(folder);
  record_sd_.reset(record);
  HANDLE token = nullptr;
  DWORD size = 0;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    user_ = std::make_unique<char[]>(size);
    if (!GetTokenInformation(token, TokenUser, user_.get(), size, &size)) user_.reset();
    CloseHandle(token);
  }
  if (!user_) {
    *line_ = "who runs this: " + Reason(GetLastError());
    return false;
  }
  return true;
}

// The base: its parent, such as C:\ProgramData, may let users add folders,
// but not replace one of the Administrators', so the path is safe once made.
SetupStatus Setup::MakeBase(const Entry& entry, Handle* handle) {
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, Descriptor(entry), FALSE};
  if (!CreateDirectoryW(entry.path.c_str(), &attributes) && GetLastError() != ERROR_ALREADY_EXISTS)
    return Fail(entry, GetLastError());
  handle->reset(CreateFileW(entry.path.c_str(), kFolderAccess, kShare, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (handle->get() == INVALID_HANDLE_VALUE) {
    handle->release();
    return Fail(entry, GetLastError());
  }
  return Adopt(handle->get(), GetFileAttributesW(entry.path.c_str()), entry);
}

// Everything inside the base is made or opened relative to its folder's
// handle, already checked and closed to users, so no path can be redirected
// between the check and the change.
SetupStatus Setup::MakeChild(HANDLE parent, const std::wstring& name, const Entry& entry,
                             Handle* handle) {
  UNICODE_STRING nt_name;
  nt_name.Buffer = const_cast<wchar_t*>(name.c_str());
  nt_name.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  nt_name.MaximumLength = nt_name.Length;
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &nt_name, OBJ_CASE_INSENSITIVE, parent,
                             Descriptor(entry));
  IO_STATUS_BLOCK io;
  HANDLE opened = nullptr;
  DWORD access = entry.folder ? kFolderAccess : kAccess;
  ULONG options = FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT;
  NTSTATUS status = NtCreateFile(
      &opened, access, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, kShare, FILE_CREATE,
      options | (entry.folder ? FILE_DIRECTORY_FILE : FILE_NON_DIRECTORY_FILE), nullptr, 0);
  if (status == kNameCollision) {
    // Whatever is there opens as itself, folder or file, and is checked.
    attributes.SecurityDescriptor = nullptr;
    status = NtCreateFile(&opened, access, &attributes, &io, nullptr, 0, kShare, FILE_OPEN, options,
                          nullptr, 0);
  }
  if (!NT_SUCCESS(status)) return Fail(entry, RtlNtStatusToDosError(status));
  handle->reset(opened);
  return Adopt(opened, GetFileAttributesW(entry.path.c_str()), entry);
}

// Checks the entry open as `handle`, then gives it its ACL and owner through
// that same handle.
SetupStatus Setup::Adopt(HANDLE handle, DWORD name_attributes, const Entry& entry) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return Fail(entry, GetLastError());
  // Wine opens what a Unix symbolic link points to, and shows the link only
  // in the attributes of its name: looked up by path, they can only add a
  // refusal, never change what is changed.
  DWORD attributes = info.dwFileAttributes;
  if (name_attributes != INVALID_FILE_ATTRIBUTES) attributes |= name_attributes;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
    return Planted(entry,
                   "is a link (a junction or symbolic link), not a folder or file of its own");
  bool is_folder = info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
  if (entry.folder && !is_folder) return Planted(entry, "is a file where a folder belongs");
  if (!entry.folder && is_folder) return Planted(entry, "is a folder where a record belongs");
  if (!entry.folder && info.nNumberOfLinks > 1)
    return Planted(entry, "has more than one name (a hard link)");

  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR current = nullptr;
  DWORD error = GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                                nullptr, nullptr, &current);
  if (error != ERROR_SUCCESS) return Fail(entry, error);
  LocalMemory current_memory(current);
  PSID user = reinterpret_cast<TOKEN_USER*>(user_.get())->User.Sid;
  if (!IsWellKnownSid(owner, WinBuiltinAdministratorsSid) &&
      !IsWellKnownSid(owner, WinLocalSystemSid) && !EqualSid(owner, user))
    return Planted(entry, "belongs to someone other than the administrators");

  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  PSID administrators = nullptr;
  GetSecurityDescriptorDacl(Descriptor(entry), &present, &dacl, &defaulted);
  GetSecurityDescriptorOwner(Descriptor(entry), &administrators, &defaulted);
  error = SetSecurityInfo(handle, SE_FILE_OBJECT,
                          DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                          nullptr, dacl, nullptr);
  if (error != ERROR_SUCCESS) return Fail(entry, error);
  // Only an elevated administrator may give it away; the installing
  // administrator's own entry is as safe.
  SetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, administrators, nullptr,
                  nullptr, nullptr);
  return SetupStatus::kDone;
}

// An absolute path with a drive letter or a share, and a folder below the
// root: a protected ACL on a whole drive would lock its users out.
bool IsAbsoluteFolder(const std::wstring& base) {
  std::wstring rest;
  if (base.size() >= 3 && iswalpha(base[0]) && base[1] == L':' && base[2] == L'\\') {
    rest = base.substr(3);
  } else if (base.starts_with(L"\\\\")) {
    // \\server\share\folder: the share is the root.
    size_t share = base.find(L'\\', 2);
    size_t folder = share == std::wstring::npos ? share : base.find(L'\\', share + 1);
    if (folder == std::wstring::npos) return false;
    rest = base.substr(folder + 1);
  } else {
    return false;
  }
  return !rest.empty() && rest.find(L"\\\\") == std::wstring::npos && !rest.ends_with(L'\\');
}

}  // namespace

SetupStatus SetUpDataFolder(const std::wstring& given, std::string* line) {
  // Windows takes either slash; the names here are built with backslashes.
  std::wstring base = given;
  std::replace(base.begin(), base.end(), L'/', L'\\');
  if (!IsAbsoluteFolder(base)) {
    *line = Utf8(base) +
            ": not an absolute folder path below a drive's root (such as "
            "C:\\ProgramData\\order-console)";
    return SetupStatus::kRefusedBase;
  }
  Setup setup(line);
  if (!setup.Prepare()) return SetupStatus::kFailed;
  // Each folder is closed to users before anything inside it is looked at.
  Handle base_folder, data_folder;
  const Entry data{base + L"\\file handling", true};
  SetupStatus status = setup.MakeBase({base, true}, &base_folder);
  if (status == SetupStatus::kDone)
    status = setup.MakeChild(base_folder.get(), L"file handling", data, &data_folder);
  for (const wchar_t* name : {L"bill.txt", L"order-history.txt"}) {
    Handle record;
    if (status == SetupStatus::kDone)
      status = setup.MakeChild(data_folder.get(), name, {data.path + L"\\" + name, false}, &record);
  }
  return status;
}

}  // namespace order_console

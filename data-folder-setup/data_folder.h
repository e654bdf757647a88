#ifndef DATA_FOLDER_SETUP_DATA_FOLDER_H_
#define DATA_FOLDER_SETUP_DATA_FOLDER_H_

#include <string>

// The one place that makes order-console's Windows data folder: the base
// folder, its "file handling" folder and the two records, each made with its
// owner and ACL in the same call, or checked and then mended through the
// handle it was checked through.

namespace order_console {

/// How a setup ended; each value is the program's exit status.
enum class SetupStatus {
  kDone = 0,         ///< every folder and record is there, with its owner and ACL
  kFailed = 1,       ///< a system call failed; the line names the path and the reason
  kRefusedBase = 2,  ///< the base is not an absolute folder path, or is a drive's root
  kPlanted = 3,      ///< something planted is in the way; nothing at or past it was changed
};

/// The folders: SYSTEM and the Administrators have full control, inherited by
/// what is added later; Users may list and traverse the folder itself, nothing more.
inline constexpr wchar_t kFolderSddl[] =
    L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;;0x1200a9;;;BU)";
/// The records: SYSTEM and the Administrators have full control; Users may
/// read and append (read data, attributes and extended attributes, the ACL,
/// synchronize, append data), never write over, shorten, delete or re-permit.
inline constexpr wchar_t kRecordSddl[] = L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x12008d;;;BU)";

/// Makes or mends `base`, `base\file handling` and its bill.txt and
/// order-history.txt, never touching a record's bytes; unless kDone, `line`
/// says what stopped it and where.
SetupStatus SetUpDataFolder(const std::wstring& base, std::string* line);

/// `text` in UTF-8.
std::string Utf8(const std::wstring& text);

}  // namespace order_console

#endif  // DATA_FOLDER_SETUP_DATA_FOLDER_H_

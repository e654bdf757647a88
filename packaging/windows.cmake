# Windows: an installer (NSIS) and a ZIP, each holding both programs and the
# README, named order-console-<version>-win64 or -win32.

set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_MONOLITHIC_INSTALL ON)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
else()
  set(CPACK_SYSTEM_NAME win32)
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES")
endif()
set(CPACK_PACKAGE_NAME order-console)
set(CPACK_PACKAGE_FILE_NAME order-console-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Order Console")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Order Console")
set(CPACK_NSIS_PACKAGE_NAME "Order Console")
set(CPACK_NSIS_DISPLAY_NAME "Order Console")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/licence.txt)
set(CPACK_NSIS_INSTALLED_ICON_NAME order-console.exe)  # in the list of installed programs
# The installer stores no file times, so the same files make the same bytes.
string(APPEND CPACK_NSIS_DEFINES "\n  SetDateSave off")

# The data folder the programs were built for, made when missing. Its files
# are opened for appending: created when missing, never emptied. The
# machine's users (the Users group, by its well-known SID) may change the
# records, not only the administrator who installed.
set(data_dir "${ORDER_CONSOLE_BASE_DIR}\\file handling")
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "
  CreateDirectory '${data_dir}'
  nsExec::ExecToLog 'icacls \"${data_dir}\" /grant *S-1-5-32-545:(OI)(CI)M'
  Pop $0
  FileOpen $0 '${data_dir}\\bill.txt' a
  FileClose $0
  FileOpen $0 '${data_dir}\\order-history.txt' a
  FileClose $0
  IfSilent +2
    Exec '\"$INSTDIR\\install-notice.exe\"'
")

# The console runs in a window of its own that stays open after the run, so
# the bill and any message can still be read.
set(CPACK_NSIS_CREATE_ICONS_EXTRA "
  CreateShortCut '$SMPROGRAMS\\$STARTMENU_FOLDER\\Order Console.lnk' '$SYSDIR\\cmd.exe' '/k \"\"$INSTDIR\\order-console.exe\"\"'
")
set(CPACK_NSIS_DELETE_ICONS_EXTRA "
  Delete '$SMPROGRAMS\\$MUI_TEMP\\Order Console.lnk'
")

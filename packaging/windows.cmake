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

# Both programs carry the version and the icon, from one resource script
# filled in per program.
enable_language(RC)
set(icon ${CMAKE_CURRENT_SOURCE_DIR}/order-console.ico)
foreach(program IN ITEMS order-console install-notice setup-data-folder)
  if(NOT TARGET ${program})
    continue()
  endif()
  if(program STREQUAL "order-console")
    set(description "Order Console: orders and bills")
  elseif(program STREQUAL "install-notice")
    set(description "Order Console: installation notice")
  else()
    set(description "Order Console: data folder setup")
  endif()
  configure_file(version.rc.in ${program}.rc @ONLY)
  target_sources(${program} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${program}.rc)
endforeach()

# The installer's title and pages name the version (the Start menu folder
# does not); the uninstaller says that the records stay. The installer
# stores no file times, so the same files make the same bytes.
set(CPACK_NSIS_PACKAGE_NAME "Order Console ${PROJECT_VERSION}")
set(CPACK_NSIS_MUI_ICON ${icon})
set(CPACK_NSIS_MUI_UNIICON ${icon})
set(records "${ORDER_CONSOLE_BASE_DIR}\\file handling")
get_target_property(setup_dir setup-data-folder BINARY_DIR)
set(setup_data_folder "${setup_dir}/setup-data-folder.exe")
set(CPACK_NSIS_DEFINES "
  SetDateSave off
  !define MUI_STARTMENUPAGE_DEFAULTFOLDER '${CPACK_PACKAGE_INSTALL_DIRECTORY}'
  !define MUI_UNCONFIRMPAGE_TEXT_TOP 'Order Console will be removed from $INSTDIR. The records (bill.txt and order-history.txt in ${records}) are kept: uninstalling never removes them.'
  !define DATA_DIR '${ORDER_CONSOLE_BASE_DIR}'
  !define SETUP_DATA_FOLDER '${setup_data_folder}'
  !include '${CMAKE_CURRENT_SOURCE_DIR}/data-folder.nsh'
  !include FileFunc.nsh
")

# The list of installed programs: the 64-bit installer writes in the 64-bit
# view of the registry (1.0.0 wrote in the 32-bit one: that entry goes).
set(uninstall_key "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${CPACK_PACKAGE_INSTALL_REGISTRY_KEY}")
set(vendor_key "Software\\${CPACK_PACKAGE_VENDOR}")
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(registry_view "SetRegView 64")
  set(old_entry "
  SetRegView 32
  DeleteRegKey HKLM '${uninstall_key}'
  DeleteRegKey HKLM '${vendor_key}\\${CPACK_PACKAGE_INSTALL_REGISTRY_KEY}'
  DeleteRegKey /ifempty HKLM '${vendor_key}'
  SetRegView 64
")
else()
  set(registry_view "")
  set(old_entry "")
endif()

# The data folder the programs were built for (data-folder.nsh), before any
# program is installed: when it stops the installation, nothing is left.
set(CPACK_NSIS_EXTRA_PREINSTALL_COMMANDS "
  ${registry_view}
  Call MakeDataFolder
  ${old_entry}
")
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "
  WriteRegStr SHCTX '${uninstall_key}' InstallLocation '$INSTDIR'
  \${GetSize} '$INSTDIR' '/S=0K' $0 $1 $2
  WriteRegDWORD SHCTX '${uninstall_key}' EstimatedSize $0
  IfSilent +2
    Exec '\"$INSTDIR\\install-notice.exe\"'
")
# The uninstaller reads its own entry in the same view; the template read
# the 32-bit one before this runs, so those values are read again.
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "
  ${registry_view}
  ReadRegStr $START_MENU SHCTX '${uninstall_key}' StartMenu
")

# The console runs in a window of its own that stays open after the run, so
# the bill and any message can still be read.
set(CPACK_NSIS_CREATE_ICONS_EXTRA "
  CreateShortCut '$SMPROGRAMS\\$STARTMENU_FOLDER\\Order Console.lnk' '$SYSDIR\\cmd.exe' '/k \"\"$INSTDIR\\order-console.exe\"\"'
")
# This runs after the vendor's key lost its program's key: the vendor's key
# goes too when nothing else is left in it.
set(CPACK_NSIS_DELETE_ICONS_EXTRA "
  Delete '$SMPROGRAMS\\$MUI_TEMP\\Order Console.lnk'
  DeleteRegKey /ifempty SHCTX '${vendor_key}'
")

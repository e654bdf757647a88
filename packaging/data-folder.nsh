; The installer's data folder step, before any program file is installed:
; setup-data-folder.exe (data-folder-setup/), run from the installer's own
; temporary folder, makes the base folder, its "file handling" folder and the
; two records, or checks and mends the ones there, never touching a record's
; bytes. Whatever someone planted in the way (a link, a second name, the
; wrong kind of entry, another owner) stops the installation with the line
; the program wrote. Needs DATA_DIR (the base folder) and SETUP_DATA_FOLDER
; (the built program) defined before it is included.

!include LogicLib.nsh

; Stops the installation: the message in a box (none with /S) and the
; installer's log, exit status 2.
!macro StopInstallation MESSAGE
  DetailPrint "${MESSAGE}"
  MessageBox MB_OK|MB_ICONSTOP "${MESSAGE}" /SD IDOK
  SetErrorLevel 2
  Quit
!macroend

Function MakeDataFolder
  InitPluginsDir
  File "/oname=$PLUGINSDIR\setup-data-folder.exe" "${SETUP_DATA_FOLDER}"
  DetailPrint "Setting up the data folder ${DATA_DIR}"
  nsExec::ExecToStack '"$PLUGINSDIR\setup-data-folder.exe" "${DATA_DIR}"'
  Pop $0  ; its exit status, or "error" when it could not start
  Pop $1  ; its one line, if any
  ${If} $0 == 3  ; something planted in the way
    !insertmacro StopInstallation "$1$\r$\nThe installation stops; nothing was installed."
  ${ElseIf} $0 != 0
    !insertmacro StopInstallation "The data folder ${DATA_DIR} cannot be set up ($0): $1$\r$\nThe installation stops; nothing was installed."
  ${EndIf}
FunctionEnd

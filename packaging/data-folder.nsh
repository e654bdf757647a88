; The installer's data folder step: the base folder, its "file handling" folder
; and the two record files, each made when missing and given an explicit ACL
; with the system's own icacls. SYSTEM and the Administrators have full
; control; the Users group may list the folders and read and write the
; records' data, and nothing more: no DELETE, no grant inherited by a file
; added later. Before an ACL is set on something that already exists, it must
; be a real folder or file (no junction, symbolic link or second hard link)
; owned by the Administrators, SYSTEM or the administrator installing;
; anything else stops the installation. The records' bytes are never touched.
; Needs DATA_DIR (the base folder) defined before it is included.

!include LogicLib.nsh

!define FOLDER_ACL "*S-1-5-18:(OI)(CI)F *S-1-5-32-544:(OI)(CI)F *S-1-5-32-545:(RX)"
!define RECORD_ACL "*S-1-5-18:F *S-1-5-32-544:F *S-1-5-32-545:(R,WD,AD)"

; Stops the installation: the message in a box (none with /S) and the
; installer's log, exit status 2.
!macro StopInstallation MESSAGE
  DetailPrint "${MESSAGE}"
  MessageBox MB_OK|MB_ICONSTOP "${MESSAGE}" /SD IDOK
  SetErrorLevel 2
  Quit
!macroend

; Checks the folder or file $R0 that exists already (see above); stops the
; installation when it may not be trusted.
Function CheckExisting
  ; Opened without following a link, and checked through that handle.
  System::Call 'kernel32::CreateFileW(w R0, i 0x20000, i 7, p 0, i 3, i 0x02200000, p 0) p .r1'
  ${If} $1 = -1
    !insertmacro StopInstallation "$R0 exists but cannot be opened; the installation stops."
  ${EndIf}
  System::Alloc 52  ; BY_HANDLE_FILE_INFORMATION
  Pop $2
  System::Call 'kernel32::GetFileInformationByHandle(p r1, p r2) i .r0'
  System::Call '*$2(i .r3, i, i, i, i, i, i, i, i, i, i .r4)'  ; attributes, number of links
  System::Free $2
  System::Call 'advapi32::GetSecurityInfo(p r1, i 1, i 1, *p .r5, p 0, p 0, p 0, *p .r6) i .r7'
  System::Call 'kernel32::CloseHandle(p r1)'
  ${If} $0 = 0
  ${OrIf} $7 <> 0
    !insertmacro StopInstallation "$R0 cannot be examined; the installation stops."
  ${EndIf}
  ; Wine reports a link in the attributes of its name only.
  System::Call 'kernel32::GetFileAttributesW(w R0) i .r0'
  ${If} $0 <> -1
    IntOp $3 $3 | $0
  ${EndIf}
  IntOp $0 $3 & 0x400  ; FILE_ATTRIBUTE_REPARSE_POINT
  ${If} $0 <> 0
    System::Call 'kernel32::LocalFree(p r6)'
    !insertmacro StopInstallation "$R0 is a link (a junction or symbolic link), not a folder or file of its own; remove it and install again."
  ${EndIf}
  IntOp $0 $3 & 0x10  ; FILE_ATTRIBUTE_DIRECTORY
  ${If} $0 = 0
  ${AndIf} $4 <> 1
    System::Call 'kernel32::LocalFree(p r6)'
    !insertmacro StopInstallation "$R0 has more than one name (a hard link); remove it and install again."
  ${EndIf}
  ; The owner: Administrators (26), SYSTEM (22), or whoever runs the installer.
  System::Call 'advapi32::IsWellKnownSid(p r5, i 26) i .r0'
  ${If} $0 = 0
    System::Call 'advapi32::IsWellKnownSid(p r5, i 22) i .r0'
  ${EndIf}
  ${If} $0 = 0
    System::Call 'advapi32::OpenProcessToken(p -1, i 8, *p .r1) i .r0'
    ${If} $0 <> 0
      System::Alloc 256
      Pop $2
      System::Call 'advapi32::GetTokenInformation(p r1, i 1, p r2, i 256, *i .r3) i .r0'  ; TokenUser
      ${If} $0 <> 0
        System::Call '*$2(p .r3)'
        System::Call 'advapi32::EqualSid(p r5, p r3) i .r0'
      ${EndIf}
      System::Free $2
      System::Call 'kernel32::CloseHandle(p r1)'
    ${EndIf}
  ${EndIf}
  System::Call 'kernel32::LocalFree(p r6)'
  ${If} $0 = 0
    !insertmacro StopInstallation "$R0 belongs to someone other than the administrators; remove it and install again."
  ${EndIf}
FunctionEnd

; Sets the ACL $R1 on $R0 with the system's icacls; stops when it fails.
Function SetAcl
  DetailPrint "Setting who may use $R0"
  nsExec::ExecToLog '"$SYSDIR\icacls.exe" "$R0" /inheritance:r /grant:r $R1'
  Pop $0
  ${If} $0 != 0
    !insertmacro StopInstallation "icacls could not set who may use $R0 ($0); the installation stops."
  ${EndIf}
FunctionEnd

; Makes the folder $R0 or checks the one there, then sets its ACL.
Function MakeFolder
  System::Call 'kernel32::CreateDirectoryW(w R0, p 0) i .r0 ?e'
  Pop $1
  ${If} $0 = 0
    ${If} $1 <> 183  ; ERROR_ALREADY_EXISTS
      !insertmacro StopInstallation "$R0 cannot be made (error $1); the installation stops."
    ${EndIf}
    Call CheckExisting
  ${EndIf}
  StrCpy $R1 "${FOLDER_ACL}"
  Call SetAcl
FunctionEnd

; Makes the empty record file $R0 or checks the one there, then sets its ACL.
Function MakeRecord
  ${If} ${FileExists} "$R0"
    Call CheckExisting
  ${Else}
    ClearErrors
    FileOpen $0 "$R0" a  ; made when missing, never emptied
    ${If} ${Errors}
      !insertmacro StopInstallation "$R0 cannot be made; the installation stops."
    ${EndIf}
    FileClose $0
  ${EndIf}
  StrCpy $R1 "${RECORD_ACL}"
  Call SetAcl
FunctionEnd

; The whole step, in an order that leaves no moment when a user could plant
; something: each folder's ACL is set before anything inside it is made.
Function MakeDataFolder
  StrCpy $R0 "${DATA_DIR}"
  Call MakeFolder
  StrCpy $R0 "${DATA_DIR}\file handling"
  Call MakeFolder
  StrCpy $R0 "${DATA_DIR}\file handling\bill.txt"
  Call MakeRecord
  StrCpy $R0 "${DATA_DIR}\file handling\order-history.txt"
  Call MakeRecord
FunctionEnd

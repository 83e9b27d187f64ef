; SPDX-License-Identifier: Apache-2.0
; Windows installer of the Dedi host software for 64-bit Windows: the native
; library and the two COM servers in their 32-bit and 64-bit builds, and the
; sharing service THLwebSvc (64-bit), as users get them (the builds' dist/
; variants take no virtual keys; XTarskShell has no device access and exists
; once).
; makensis -DVERSION=x.y.z -DWIN32_DIR=<win32 build> -DWIN64_DIR=<win64 build>
;          -DNOTICES_DIR=<folder> -DOUTFILE=<setup.exe> dedi-setup.nsi
; NOTICES_DIR holds LICENSE.txt and THIRD-PARTY-NOTICES.txt
; (packaging/third-party/notices.py windows installer <folder>).
; Silent: setup.exe /S [/D=folder]; uninstall.exe /S [/PURGE].
; The uninstaller keeps the service's data (database, log, settings, the
; administrator password file) unless asked: /PURGE, or "Yes" when it asks.

Unicode true
Target amd64-unicode

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!ifndef VERSION | WIN32_DIR | WIN64_DIR | NOTICES_DIR | OUTFILE
  !error "define VERSION, WIN32_DIR, WIN64_DIR, NOTICES_DIR and OUTFILE"
!endif

; Authenticode (make-packages.sh defines SIGN, the signing command, when the
; vendor names a certificate): the plug-ins the installer unpacks and runs
; come signed from SIGNED_PLUGINS; the uninstaller is signed as makensis
; writes it, the installer once it is complete.
!ifdef SIGN
  !addplugindir /amd64-unicode "${SIGNED_PLUGINS}"
  !uninstfinalize '"${SIGN}" "%1"' = 0
  !finalize '"${SIGN}" "%1"' = 0
!endif

!define PRODUCT "Tarsk HID Dedi"
!define PUBLISHER "Tarsk Melgor Corp."
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\TarskHIDDedi"
; 32-bit programs find their DLLs here (the 64-bit system folder is System32).
!define SYSDIR32 "$WINDIR\SysWOW64"
!define SERVICE "THLwebSvc"
!define SERVICE_PROGRAM "$INSTDIR\THLwebService.exe"
!define SETTINGS_KEY "Software\Tarsk Melgor Corp.\TarskHIDlock Sharing Server"
!define DATABASE "$INSTDIR\dbNetServer.db"
!define PASSWORD_FILE "$INSTDIR\THLwebService-admin-password.txt"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_WELCOME
; The licence is shown, not asked to be accepted: it grants, it does not bind.
!define MUI_LICENSEPAGE_TEXT_BOTTOM "${PRODUCT} is licensed under the Apache License 2.0. The licences of the third-party parts it carries are in THIRD-PARTY-NOTICES.txt in its folder."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${NOTICES_DIR}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Runs regsvr32 of the server's bitness on it; a failure stops the setup.
!macro Regsvr32 REGSVR32 ARGS DLL
  DetailPrint "Registering ${DLL}"
  ClearErrors
  ExecWait '"${REGSVR32}" ${ARGS} "${DLL}"' $0
  ${If} ${Errors}
  ${OrIf} $0 <> 0
    Abort "regsvr32 ${ARGS} failed on ${DLL} (exit code $0)"
  ${EndIf}
!macroend

; Runs a console program without a window; a failure stops the setup.
!macro Run WHAT COMMAND
  DetailPrint "${WHAT}"
  nsExec::Exec '${COMMAND}'
  Pop $0
  ${If} $0 != 0
    Abort "${WHAT} failed (exit code $0)"
  ${EndIf}
!macroend

; Unregistering goes on past a failure, so the rest is still removed.
!macro Unregsvr32 REGSVR32 DLL
  ${If} ${FileExists} "${DLL}"
    DetailPrint "Unregistering ${DLL}"
    ExecWait '"${REGSVR32}" /u /s "${DLL}"'
  ${EndIf}
!macroend

;; Access lists (SDDL). The service runs as LocalSystem from the install
; folder, whatever folder was chosen, so only SYSTEM and the Administrators
; (who also own it) may change anything there; ordinary users (Users) may
; read and run the program files. The service's data (database, log,
; password file) and whatever it creates later are for SYSTEM and the
; Administrators only: the folder passes on no right of the Users.
!define ACCESS_INSTALL_FOLDER "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;;0x1200a9;;;BU)"
!define ACCESS_PROGRAM_FOLDER "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)"
!define ACCESS_PROGRAM_FILE "O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)"
!define ACCESS_DATA_FILE "O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)"

; Gives $R0 (a file or folder) the owner and access list $R1; a failure stops the setup.
Function SetAccess
  System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w R1, i 1, *p .r1, p 0) i .r0'
  ${If} $0 = 0
    Abort "cannot make the access list $R1"
  ${EndIf}
  ; OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION
  System::Call 'advapi32::SetFileSecurityW(w R0, i 5, p r1) i .r0'
  System::Call 'kernel32::LocalFree(p r1)'
  ${If} $0 = 0
    Abort "cannot set the access list of $R0"
  ${EndIf}
FunctionEnd

!macro SetAccess PATH ACCESS
  StrCpy $R0 "${PATH}"
  StrCpy $R1 "${ACCESS}"
  Call SetAccess
!macroend

; Before anything is written there: a folder chosen by the user (C:\Dedi)
; may have let ordinary users write into it.
Function ProtectInstallFolder
  !insertmacro SetAccess "$INSTDIR" "${ACCESS_INSTALL_FOLDER}"
FunctionEnd

; The rights of each file and folder the install folder holds.
Function SetInstallFolderAccess
  ${Locate} "$INSTDIR" "/L=FD /M=*.*" "SetItemAccess"
  ${If} ${Errors}
    Abort "cannot walk the folder $INSTDIR"
  ${EndIf}
FunctionEnd

Function SetItemAccess
  Push $0
  Push $1
  Push $R0
  Push $R1
  ${If} $R6 == ""
    !insertmacro SetAccess "$R9" "${ACCESS_PROGRAM_FOLDER}"
  ${ElseIf} $R7 == "errlog.txt"
  ${OrIf} $R7 == "THLwebService-admin-password.txt"
  ${OrIf} $R7 == "dbNetServer.db"
  ${OrIf} $R7 == "dbNetServer.db-journal"
    !insertmacro SetAccess "$R9" "${ACCESS_DATA_FILE}"
  ${Else}
    !insertmacro SetAccess "$R9" "${ACCESS_PROGRAM_FILE}"
  ${EndIf}
  Pop $R1
  Pop $R0
  Pop $1
  Pop $0
  Push ""  ; anything but "StopLocate": go on
FunctionEnd

Function .onInit
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Library and COM servers" SecMain
  SectionIn RO

  ; The native library, where programs that load it by name find it.
  SetOutPath "$SYSDIR"
  File "${WIN64_DIR}\dist\LTarskHIDLock64.dll"
  SetOutPath "${SYSDIR32}"
  File "${WIN32_DIR}\dist\LTarskHIDLock.dll"

  ; The COM servers, each registered by the regsvr32 of its own bitness.
  SetOutPath "$INSTDIR"
  Call ProtectInstallFolder
  File "${WIN64_DIR}\dist\XTarskHIDLock64.dll"
  File "${WIN64_DIR}\com\shell\XTarskShell64.dll"
  SetOutPath "$INSTDIR\x86"
  File "${WIN32_DIR}\dist\XTarskHIDLock.dll"
  File "${WIN32_DIR}\com\shell\XTarskShell.dll"
  !insertmacro Regsvr32 "$SYSDIR\regsvr32.exe" "/s" "$INSTDIR\XTarskHIDLock64.dll"
  !insertmacro Regsvr32 "$SYSDIR\regsvr32.exe" "/s" "$INSTDIR\XTarskShell64.dll"
  !insertmacro Regsvr32 "${SYSDIR32}\regsvr32.exe" "/s" "$INSTDIR\x86\XTarskHIDLock.dll"
  !insertmacro Regsvr32 "${SYSDIR32}\regsvr32.exe" "/s" "$INSTDIR\x86\XTarskShell.dll"

  ; The licence, and those of the third-party parts these files carry.
  SetOutPath "$INSTDIR"
  File "${NOTICES_DIR}\LICENSE.txt"
  File "${NOTICES_DIR}\THIRD-PARTY-NOTICES.txt"

  Call InstallService

  ; The entry in the system's list of programs.
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

  Call SetInstallFolderAccess
SectionEnd

; The sharing service: program and page files in the install folder, which
; is also where it keeps its database and log (Path).
Function InstallService
  ; An earlier install's service is stopped and removed, so its program can be replaced.
  ${If} ${FileExists} "${SERVICE_PROGRAM}"
    DetailPrint "Removing the earlier service"
    nsExec::Exec '"${SERVICE_PROGRAM}" UNINSTALL SILENT'
    Pop $0
  ${EndIf}
  SetOutPath "$INSTDIR"
  File "${WIN64_DIR}\dist\THLwebService.exe"
  File "${WIN64_DIR}\service\www\sample.htm"
  SetOutPath "$INSTDIR\img"
  File "${WIN64_DIR}\service\www\img\*.jpg"
  WriteRegStr HKLM "${SETTINGS_KEY}" "Path" "$INSTDIR\"

  ; A first install creates the database; the generated administrator
  ; password goes to a file only administrators can read, never to the screen
  ; or the setup's log. A reinstall keeps the database and its users.
  ${IfNot} ${FileExists} "${DATABASE}"
    !insertmacro Run "Creating the service's database" \
      '"${SERVICE_PROGRAM}" create-db --admin-account --password-file "${PASSWORD_FILE}"'
    StrCpy $3 "The sharing service has a new administrator account $\"admin$\".$\r$\n"
    StrCpy $3 "$3Its password is in ${PASSWORD_FILE} (readable by administrators only)."
    MessageBox MB_OK|MB_ICONINFORMATION $3 /SD IDOK
  ${EndIf}
  !insertmacro Run "Installing the service ${SERVICE}" '"${SERVICE_PROGRAM}" INSTALL SILENT'
  !insertmacro Run "Starting the service ${SERVICE}" '"$SYSDIR\sc.exe" start ${SERVICE}'
FunctionEnd

; Stops and removes the service and its program files; with `purge` also its
; data and settings.
Function un.RemoveService
  Pop $1
  ${If} ${FileExists} "${SERVICE_PROGRAM}"
    DetailPrint "Stopping and removing the service ${SERVICE}"
    nsExec::Exec '"${SERVICE_PROGRAM}" UNINSTALL SILENT'
    Pop $0
  ${EndIf}
  Delete "${SERVICE_PROGRAM}"
  Delete "$INSTDIR\sample.htm"
  ; img\ holds only the service's page images.
  Delete "$INSTDIR\img\*.jpg"
  RMDir "$INSTDIR\img"
  ${If} $1 == purge
    Delete "${DATABASE}"
    Delete "${PASSWORD_FILE}"
    Delete "$INSTDIR\errlog.txt"
    DeleteRegKey HKLM "${SETTINGS_KEY}"
  ${EndIf}
FunctionEnd

Section "Uninstall"
  ; The service's data goes only when asked: /PURGE, or "Yes" (silent: no).
  StrCpy $2 keep
  ${un.GetParameters} $R0
  ClearErrors
  ${un.GetOptions} $R0 "/PURGE" $R1
  ${IfNot} ${Errors}
    StrCpy $2 purge
  ${Else}
    StrCpy $3 "Also delete the sharing service's database (its users and settings), its log and the administrator password file?"
    MessageBox MB_YESNO|MB_DEFBUTTON2|MB_ICONQUESTION $3 /SD IDNO IDNO keep_data
    StrCpy $2 purge
    keep_data:
  ${EndIf}
  Push $2
  Call un.RemoveService

  !insertmacro Unregsvr32 "$SYSDIR\regsvr32.exe" "$INSTDIR\XTarskHIDLock64.dll"
  !insertmacro Unregsvr32 "$SYSDIR\regsvr32.exe" "$INSTDIR\XTarskShell64.dll"
  !insertmacro Unregsvr32 "${SYSDIR32}\regsvr32.exe" "$INSTDIR\x86\XTarskHIDLock.dll"
  !insertmacro Unregsvr32 "${SYSDIR32}\regsvr32.exe" "$INSTDIR\x86\XTarskShell.dll"

  Delete "$SYSDIR\LTarskHIDLock64.dll"
  Delete "${SYSDIR32}\LTarskHIDLock.dll"
  Delete "$INSTDIR\XTarskHIDLock64.dll"
  Delete "$INSTDIR\XTarskShell64.dll"
  Delete "$INSTDIR\x86\XTarskHIDLock.dll"
  Delete "$INSTDIR\x86\XTarskShell.dll"
  RMDir "$INSTDIR\x86"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\THIRD-PARTY-NOTICES.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

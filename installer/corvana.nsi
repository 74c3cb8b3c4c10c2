; The Windows installer of Corvana, built by makensis (cmake/windows/installer.cmake):
;   makensis -INPUTCHARSET UTF8 -DVERSION=X.Y.Z -DPUBLISHER=... -DPROGRAM_DIR=<the program's folder>
;            -DOUTFILE=corvana_X.Y.Z_x64-setup.exe installer/corvana.nsi
; Per user, no administrator rights, under %LOCALAPPDATA%\Programs\Corvana:
;   app-<version>-<n>\corvana-desktop.exe ...   one folder per installed version
;   uninstall.exe
; The Start-menu link and the Add/Remove Programs entry name the current
; version's folder. A new version is written beside the running one into
; app-<version>-<n>.partial, renamed when every file is in, and only then do
; the link and the entry switch to it; the folders of older versions go last.
; An installer killed, or stopped by a full disk (makensis's own message on a
; failed write; silent, status 2), before the switch leaves the link on the
; old, complete version and a folder that the next install removes. Switches (before "--"):
;   /S         silent: no window at all (NSIS's own)
;   /PASSIVE   the progress page only, no questions; it closes itself
;   /UPDATE    an update started by the running program: the new version is
;              started when done, with everything after "--" as its arguments
;   /PID=<n>   wait for process <n> (the program being updated) to end first
Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!define PRODUCT "岚枢 Corvana"
!define PROGRAM "corvana-desktop.exe"
!define LINK "$SMPROGRAMS\${PRODUCT}.lnk"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvana"
; The runtime's client id, under which its installs are registered.
!define WEBVIEW2_CLIENT "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define OLD_PROGRAM_WAIT_MS 120000

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Corvana"
BrandingText "${PRODUCT} ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=2052 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=2052 "FileDescription" "${PRODUCT} 安装程序"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "LegalCopyright" "${PUBLISHER}"

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include StrFunc.nsh
${StrLoc}

Var Passive
Var UpdateMode
Var OldPid
Var ProgramArgs
Var Folder

!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenPassive
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_INSTFILES
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenPassive
!define MUI_FINISHPAGE_RUN "$INSTDIR\$Folder\${PROGRAM}"
!define MUI_FINISHPAGE_RUN_TEXT "启动${PRODUCT}"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

Function SkipWhenPassive
  ${If} $Passive == 1
    Abort
  ${EndIf}
FunctionEnd

; Ends the installer with `status`, after telling the user `message` (not in silent mode).
!macro Fail status message
  MessageBox MB_OK|MB_ICONSTOP "${message}" /SD IDOK
  SetErrorLevel ${status}
  Quit
!macroend

Function .onInit
  SetShellVarContext current
  ; The switches come before " -- "; the program's arguments after it, kept as written.
  ${GetParameters} $0
  StrCpy $0 "$0 "
  ${StrLoc} $1 $0 " -- " ">"
  ${If} $1 != ""
    IntOp $2 $1 + 4
    StrCpy $ProgramArgs $0 "" $2
    StrCpy $ProgramArgs $ProgramArgs -1
    StrCpy $0 $0 $1
  ${EndIf}
  ClearErrors
  ${GetOptions} $0 "/PASSIVE" $2
  ${IfNot} ${Errors}
    StrCpy $Passive 1
    SetAutoClose true
  ${EndIf}
  ClearErrors
  ${GetOptions} $0 "/UPDATE" $2
  ${IfNot} ${Errors}
    StrCpy $UpdateMode 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $0 "/PID=" $OldPid
  ${If} ${Errors}
    StrCpy $OldPid ""
  ${EndIf}
FunctionEnd

; Tells the user, unless this is an update, when the WebView2 runtime that
; shows the program's window is not installed for the machine or this user.
Function RequireWebView2
  ReadRegStr $0 HKLM "SOFTWARE\WOW6432Node\Microsoft\EdgeUpdate\Clients\${WEBVIEW2_CLIENT}" "pv"
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    ReadRegStr $0 HKLM "SOFTWARE\Microsoft\EdgeUpdate\Clients\${WEBVIEW2_CLIENT}" "pv"
  ${EndIf}
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    ReadRegStr $0 HKCU "Software\Microsoft\EdgeUpdate\Clients\${WEBVIEW2_CLIENT}" "pv"
  ${EndIf}
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    DetailPrint "未找到 WebView2 运行时"
    ${If} $Passive != 1
      MessageBox MB_OK|MB_ICONEXCLAMATION "这台电脑还没有安装 Microsoft Edge WebView2 运行时，${PRODUCT}需要它才能打开窗口。$\r$\n$\r$\n安装会继续完成；请再从微软网站下载安装“WebView2 运行时”（常青版），然后启动${PRODUCT}。" /SD IDOK
    ${EndIf}
  ${EndIf}
FunctionEnd

; Waits for the program being updated to end.
Function WaitForOldProgram
  ${If} $OldPid == ""
    Return
  ${EndIf}
  ; SYNCHRONIZE: enough to wait on it.
  System::Call 'kernel32::OpenProcess(i 0x00100000, i 0, i $OldPid) p.r1'
  ${If} $1 P<> 0
    DetailPrint "正在等待${PRODUCT}关闭…"
    System::Call 'kernel32::WaitForSingleObject(p r1, i ${OLD_PROGRAM_WAIT_MS}) i.r2'
    System::Call 'kernel32::CloseHandle(p r1)'
    ${If} $2 != 0
      !insertmacro Fail 5 "${PRODUCT}仍在运行，无法更新。请关闭它后再试。"
    ${EndIf}
  ${EndIf}
FunctionEnd

; Removes every version folder but the current one: the old versions, and
; what a killed or failed install left (*.partial). A folder whose program
; still runs stays until the next install.
Function RemoveOtherVersions
  FindFirst $0 $1 "$INSTDIR\app-*"
  ${DoWhile} $1 != ""
    ${If} $1 != $Folder
      RMDir /r "$INSTDIR\$1"
    ${EndIf}
    FindNext $0 $1
  ${Loop}
  FindClose $0
FunctionEnd

Section "Install"
  SetShellVarContext current
  Call RequireWebView2
  Call WaitForOldProgram
  CreateDirectory "$INSTDIR"
  System::Call 'kernel32::GetTickCount() i.r3'
  StrCpy $Folder "app-${VERSION}-$3"

  ; Every file into a folder of its own: nothing the current version uses is touched.
  SetOverwrite on
  SetOutPath "$INSTDIR\$Folder.partial"
  ClearErrors
  File /r "${PROGRAM_DIR}/*"
  ${If} ${Errors}
    SetOutPath "$INSTDIR"
    RMDir /r "$INSTDIR\$Folder.partial"
    !insertmacro Fail 4 "无法写入${PRODUCT}的文件（磁盘可能已满）。已安装的版本没有改动。"
  ${EndIf}
!ifdef TEST_STOP_AT_COPIED
  Sleep 600000
!endif
  SetOutPath "$INSTDIR"
  ClearErrors
  Rename "$INSTDIR\$Folder.partial" "$INSTDIR\$Folder"
  ${If} ${Errors}
    RMDir /r "$INSTDIR\$Folder.partial"
    !insertmacro Fail 4 "无法完成${PRODUCT}的安装。已安装的版本没有改动。"
  ${EndIf}

  ; The uninstaller and the link, each made aside and moved over the old one in one step;
  ; the link and the program started below run in the version's folder.
  SetOutPath "$INSTDIR\$Folder"
  WriteUninstaller "$INSTDIR\uninstall.new"
  System::Call 'kernel32::MoveFileExW(w "$INSTDIR\uninstall.new", w "$INSTDIR\uninstall.exe", i 1) i.r0'
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.new.lnk" "$INSTDIR\$Folder\${PROGRAM}"
  System::Call 'kernel32::MoveFileExW(w "$SMPROGRAMS\${PRODUCT}.new.lnk", w "${LINK}", i 1) i.r0'
  ${If} $0 == 0
    Delete "$SMPROGRAMS\${PRODUCT}.new.lnk"
    !insertmacro Fail 4 "无法创建${PRODUCT}的开始菜单链接。"
  ${EndIf}

  ; The Add/Remove Programs entry.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\$Folder\${PROGRAM}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "CurrentFolder" "$Folder"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR\$Folder" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"

  Call RemoveOtherVersions
  ${If} $UpdateMode == 1
    Exec '"$INSTDIR\$Folder\${PROGRAM}" $ProgramArgs'
  ${EndIf}
  ; Nothing of the install folder is held while the installer closes.
  SetOutPath "$TEMP"
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  SetOutPath "$TEMP"
  Delete "${LINK}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  RMDir /r "$INSTDIR"
SectionEnd

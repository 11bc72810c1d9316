; The per-user installer: Zelto's folder under the user's own programs folder, a Start-menu
; entry and an uninstaller registered for the user alone, so no administrator rights are
; asked. The uninstaller removes exactly what was installed, file by file, then the
; folders if nothing else is left in them.
; Defines from cmake/WindowsPackages.cmake: VERSION, AUTHOR, OUTFILE, FILES, UNFILES.
Unicode true
RequestExecutionLevel user
SetCompressor /SOLID lzma
Name "Zelto"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Zelto"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Zelto"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Zelto kurulumu"
VIAddVersionKey "CompanyName" "${AUTHOR}"
VIAddVersionKey "LegalCopyright" "GPL-2.0-or-later"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zelto"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section
  SetShellVarContext current
  !include "${FILES}"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Zelto.lnk" "$INSTDIR\Zelto.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Zelto"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${AUTHOR}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Zelto.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\Zelto.lnk"
  !include "${UNFILES}"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

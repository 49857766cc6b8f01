; The Planivo installer: for the current user only, without administrator rights, into
; %LOCALAPPDATA%\Programs\Planivo, a folder the user can write, so that Config.ini and the
; workbook beside Planivo.exe work as the program expects. scripts/windows compiles it with
; makensis -INPUTCHARSET UTF8 and these definitions:
;   VERSION   the program's version (x.y.z)
;   STAGE     the packed program's folder, the same files as the zip
;   FILES     an include that deletes those files, one Delete or RMDir a line
;   SIZE_KB   their size, for the list of installed programs
;   OUTFILE   the installer to write
;   ICON      the program's icon
;   PICTURE   the picture beside the first and last page (164 x 314)
; /S installs or uninstalls without a window; /D=folder installs elsewhere.

Unicode true
; A 64-bit installer for a 64-bit program: on 32-bit Windows it does not start at all.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Planivo"
!define UNINSTALLER "Desinstalar.exe"
!define PUBLISHER "Quorvi Informática"

Name "Planivo"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Planivo"
; An upgrade goes where the previous version went.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PUBLISHER}"

!include "MUI2.nsh"
!include "LogicLib.nsh"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${PICTURE}"
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\Planivo.exe"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "PortugueseBR"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Planivo"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "Instalador do Planivo"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"

Section "Planivo"
  SectionIn RO
  ; An installed version's files go first: its own uninstaller, run in place and silently,
  ; removes them and keeps Config.ini and the workbook.
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} ${FileExists} "$0\${UNINSTALLER}"
    ExecWait '"$0\${UNINSTALLER}" /S _?=$0'
  ${EndIf}
  SetOutPath "$INSTDIR"
  File /r "${STAGE}/*"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  CreateShortCut "$SMPROGRAMS\Planivo.lnk" "$INSTDIR\Planivo.exe" "" "$INSTDIR\Planivo.exe" 0

  ; What "Aplicativos e recursos" shows for the current user.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Planivo"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Planivo.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Atalho na Área de Trabalho"
  CreateShortCut "$DESKTOP\Planivo.lnk" "$INSTDIR\Planivo.exe" "" "$INSTDIR\Planivo.exe" 0
SectionEnd

Section "Uninstall"
  !include "${FILES}"
  Delete "$INSTDIR\${UNINSTALLER}"
  Delete "$SMPROGRAMS\Planivo.lnk"
  Delete "$DESKTOP\Planivo.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"

  ; The user's settings and last workbook stay unless the user says otherwise; a silent
  ; uninstall keeps them.
  ${If} ${FileExists} "$INSTDIR\Config.ini"
  ${OrIf} ${FileExists} "$INSTDIR\Exporta_Quorvi.xlsx"
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
      "Remover também as configurações (Config.ini) e a última planilha exportada (Exporta_Quorvi.xlsx) ?" \
      /SD IDNO IDNO keep
    Delete "$INSTDIR\Config.ini"
    Delete "$INSTDIR\Exporta_Quorvi.xlsx"
    keep:
  ${EndIf}
  RMDir "$INSTDIR"
SectionEnd

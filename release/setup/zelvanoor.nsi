; Zelvanoor's setup program. release/setup/build_setup.py builds it from the
; unpacked release archive, so that it installs the very files the archive
; holds:
;   makensis -DVERSION=X.Y.Z -DFILES=<unpacked archive folder>
;            -DGENERATED=<folder of files.nsh> -DOUTFILE=<path of the setup>
;            -DSETUP_NAME=<its file name>
;            [-DTARGET=amd64-unicode] zelvanoor.nsi
;
; What it does: the codecs, the tools and the guides go into the product's
; folder under Program Files; vidc.ZVNR is registered machine-wide in each
; registry view, naming the codec of that view's bitness, so that every
; program finds the codec without a host having to register it; the plug-in
; of the bitness the user picks goes into the host's plug-in folder. The
; uninstaller takes all of it away again.
;
; Command line (besides NSIS's own /S and /D=):
;   /PLUGINDIR=<folder>   the host's plug-in folder; silent mode needs it
;                         unless an earlier install remembered one
;   /PLUGIN=32|64         the plug-in's bitness; by default the one chosen
;                         before, else the bitness of Windows
; Exit status: 0 when installed (also when files in use are replaced at the
; next start; setup.log in the product folder says so), 1 when a step
; failed, 2 when cancelled or when silent mode has no plug-in folder.

Unicode true
!ifdef TARGET
  ; The test suite's Wine runs only 64-bit programs; Windows runs either.
  Target ${TARGET}
!endif
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestSupportedOS all
ManifestDPIAware true

!include MUI2.nsh
!include LogicLib.nsh
!include x64.nsh
!include FileFunc.nsh
!include Sections.nsh
!include "${GENERATED}\files.nsh"

Var PluginFolder  ; the host's plug-in folder
Var PluginBits    ; 32 or 64: the plug-in installed there
Var EarlierPluginFolder  ; what an earlier install put where
Var EarlierPluginBits
Var PluginChoice  ; the selected plug-in section, for the radio buttons
Var SetupLog      ; handle of setup.log while the sections run
Var Failed        ; a step failed: exit status 1

!include product.nsh

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
ShowInstDetails show
ShowUninstDetails show
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 ProductName "${PRODUCT}"
VIAddVersionKey /LANG=0 ProductVersion "${VERSION}"
VIAddVersionKey /LANG=0 FileVersion "${VERSION}"
VIAddVersionKey /LANG=0 FileDescription "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=0 CompanyName "${PUBLISHER}"
VIAddVersionKey /LANG=0 LegalCopyright "Copyright (c) 2026 ${PUBLISHER}"
VIAddVersionKey /LANG=0 OriginalFilename "${SETUP_NAME}"

!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_PAGE_HEADER_TEXT "$(PluginPageTitle)"
!define MUI_PAGE_HEADER_SUBTEXT "$(PluginPageSubtitle)"
!define MUI_DIRECTORYPAGE_TEXT_TOP "$(PluginPageText)"
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "$(PluginPageFolder)"
!define MUI_DIRECTORYPAGE_VARIABLE $PluginFolder
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE PluginFolderLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first is the fallback; otherwise the user's interface language picks.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"
!include texts.nsh
!include command_line.nsh
!include setup_log.nsh
!include codec_entries.nsh
!include program_files.nsh

Section "-Product" SecProduct
  SectionIn RO
  StrCpy $Failed ""
  SetOutPath "$INSTDIR"
  FileOpen $SetupLog "$INSTDIR\${SETUP_LOG}" w
  FileWriteWord $SetupLog 0xFEFF
  !insertmacro Note "${PRODUCT} ${VERSION}: $INSTDIR"
  !insertmacro InstallProgram "$INSTDIR" "${CODEC32_SOURCE}" "${CODEC32}"
  !insertmacro InstallTools32 "$INSTDIR"
  ${If} ${RunningX64}
    !insertmacro InstallProgram "$INSTDIR" "${CODEC64_SOURCE}" "${CODEC64}"
    !insertmacro InstallTools64 "$INSTDIR"
  ${EndIf}
  !insertmacro InstallDocuments "$INSTDIR"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  Push "$INSTDIR"
  Call CodecFolder
  Pop $R5
  ${If} ${RunningX64}
    SetRegView 64
    !insertmacro WriteCodecEntry 64 "$R5\${CODEC64}"
    SetRegView 32
    !insertmacro WriteCodecEntry 32 "$R5\${CODEC32}"
  ${Else}
    !insertmacro WriteCodecEntry 32 "$R5\${CODEC32}"
  ${EndIf}
  Call UseProductRegView

  SetShellVarContext all
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${GUIDE_LINK_EN}.lnk" "$INSTDIR\${GUIDE_EN}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${GUIDE_LINK_JA}.lnk" "$INSTDIR\${GUIDE_JA}"
SectionEnd

Section "$(SectionPlugin32)" SecPlugin32
  StrCpy $PluginBits 32
SectionEnd

Section /o "$(SectionPlugin64)" SecPlugin64
  StrCpy $PluginBits 64
SectionEnd

Section "-Plug-in folder" SecPluginFolder
  Call RemoveEarlierPlugin
  CreateDirectory "$PluginFolder"
  ${If} $PluginBits == 64
    !insertmacro InstallProgram "$PluginFolder" "${PLUGIN64_SOURCE}" "${PLUGIN64}"
  ${Else}
    !insertmacro InstallProgram "$PluginFolder" "${PLUGIN32_SOURCE}" "${PLUGIN32}"
  ${EndIf}
  !insertmacro Note "$(PluginInstalled)"
SectionEnd

Section "-Uninstall entry" SecEntry
  Call UseProductRegView
  WriteRegStr HKLM "${PRODUCT_KEY}" "PluginFolder" "$PluginFolder"
  WriteRegStr HKLM "${PRODUCT_KEY}" "PluginBits" "$PluginBits"
  !insertmacro WriteUninstallEntry
  ${If} ${RebootFlag}
    !insertmacro Note "$(RestartNeeded)"
    MessageBox MB_OK|MB_ICONINFORMATION "$(RestartNeeded)" /SD IDOK
  ${EndIf}
  ${If} $Failed != ""
    !insertmacro Note "$(SetupFailed)"
    MessageBox MB_OK|MB_ICONEXCLAMATION "$(SetupFailed)" /SD IDOK
    SetErrorLevel 1
  ${EndIf}
  FileClose $SetupLog
  StrCpy $SetupLog ""
SectionEnd

Function .onInit
  Call UseProductRegView
  Call ReadEarlierInstall
  !insertmacro OptionValue "/PLUGINDIR=" $R1
  ${IfNot} ${Errors}
    StrCpy $PluginFolder $R1
  ${EndIf}
  !insertmacro OptionValue "/PLUGIN=" $R1
  ${IfNot} ${Errors}
    StrCpy $PluginBits $R1
  ${EndIf}
  ${IfNot} ${RunningX64}
    ; No 64-bit host runs on 32-bit Windows.
    ${If} $PluginBits == 64
      MessageBox MB_OK|MB_ICONSTOP "$(No64BitPlugin)" /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
    !insertmacro SetSectionFlag ${SecPlugin64} ${SF_RO}
  ${EndIf}
  ${If} $PluginBits != 32
  ${AndIf} $PluginBits != 64
    MessageBox MB_OK|MB_ICONSTOP "$(BadPluginBits)" /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  ${If} $PluginBits == 64
    !insertmacro UnselectSection ${SecPlugin32}
    !insertmacro SelectSection ${SecPlugin64}
    StrCpy $PluginChoice ${SecPlugin64}
  ${Else}
    StrCpy $PluginChoice ${SecPlugin32}
  ${EndIf}
  ${If} ${Silent}
  ${AndIf} $PluginFolder == ""
    ; An administrator's script must fail visibly rather than install a
    ; plug-in nowhere.
    SetErrorLevel 2
    Quit
  ${EndIf}
FunctionEnd

Function .onSelChange
  !insertmacro StartRadioButtons $PluginChoice
    !insertmacro RadioButton ${SecPlugin32}
    !insertmacro RadioButton ${SecPlugin64}
  !insertmacro EndRadioButtons
FunctionEnd

Function PluginFolderLeave
  ${If} $PluginFolder == ""
    MessageBox MB_OK|MB_ICONEXCLAMATION "$(PluginFolderMissing)"
    Abort
  ${EndIf}
FunctionEnd

Section "Uninstall"
  Call un.UseProductRegView
  ReadRegStr $PluginFolder HKLM "${PRODUCT_KEY}" "PluginFolder"
  ReadRegStr $PluginBits HKLM "${PRODUCT_KEY}" "PluginBits"
  ${If} ${RunningX64}
    SetRegView 64
    !insertmacro RemoveCodecEntry 64 "$INSTDIR\${CODEC64}"
    SetRegView 32
    !insertmacro RemoveCodecEntry 32 "$INSTDIR\${CODEC32}"
  ${Else}
    !insertmacro RemoveCodecEntry 32 "$INSTDIR\${CODEC32}"
  ${EndIf}
  Call un.UseProductRegView

  ; With the files, their new versions that still wait for a restart.
  ${If} $PluginFolder != ""
    Delete /REBOOTOK "$PluginFolder\${PLUGIN32}"
    Delete /REBOOTOK "$PluginFolder\${PLUGIN64}"
    Delete /REBOOTOK "$PluginFolder\${PLUGIN32}.new"
    Delete /REBOOTOK "$PluginFolder\${PLUGIN64}.new"
  ${EndIf}
  Delete /REBOOTOK "$INSTDIR\*.new"
  Delete /REBOOTOK "$INSTDIR\${CODEC32}"
  Delete /REBOOTOK "$INSTDIR\${CODEC64}"
  !insertmacro DeleteTools "$INSTDIR"
  !insertmacro DeleteDocuments "$INSTDIR"
  Delete "$INSTDIR\${SETUP_LOG}"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir /REBOOTOK "$INSTDIR"

  SetShellVarContext all
  Delete "$SMPROGRAMS\${PRODUCT}\${GUIDE_LINK_EN}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\${GUIDE_LINK_JA}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "${PRODUCT_KEY}"
  ${If} ${RebootFlag}
    DetailPrint "$(RestartNeededUninstall)"
    MessageBox MB_OK|MB_ICONINFORMATION "$(RestartNeededUninstall)" /SD IDOK
  ${EndIf}
SectionEnd

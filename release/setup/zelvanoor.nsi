; Zelvanoor's setup program. release/setup/build_setup.py builds it from the
; unpacked release archive, so that it installs the very files the archive
; holds:
;   makensis -DVERSION=X.Y.Z -DFILES=<unpacked archive folder>
;            -DGENERATED=<folder of files.nsh> -DOUTFILE=<path of the setup>
;            -DSETUP_NAME=<its file name>
;            [-DTARGET=amd64-unicode] zelvanoor.nsi
;
; What it does: the codecs and the guides go into the product's folder under
; Program Files, the tools into its tools folder; vidc.ZVNR is registered
; machine-wide in each registry view, naming the codec of that view's
; bitness, so that every program finds the codec without a host having to
; register it; the plug-in of the bitness the user picks goes into the host's
; plug-in folder. The Start menu gets the guides, a Command Prompt for the
; tools and the install check. The uninstaller takes all of it away again.
;
; Pages, and their silent equivalents (besides NSIS's own /S and /D=):
;   the plug-in: a 32-bit or a 64-bit host    /PLUGIN=32|64, by default the
;                                             one chosen before, else the
;                                             bitness of Windows
;   the product's folder                      /D=<folder>, last
;   the host's plug-in folder                 /PLUGINDIR=<folder>; silent
;                                             mode needs it unless an
;                                             earlier install remembered one
;   ...which does not exist: create it?       /CREATEPLUGINDIR
;   where everything went                     setup.log in the product folder
; Exit status (the README's list):
;   0  installed, also when files in use are replaced at the next start
;      (setup.log says which)
;   1  a step failed (setup.log says which)
;   2  cancelled, or the command line cannot be carried out: silent mode
;      without a plug-in folder, /PLUGIN= other than 32 or 64, /PLUGIN=64 on
;      32-bit Windows; nothing installed
;   3  silent mode, the plug-in folder does not exist and /CREATEPLUGINDIR
;      was not given; nothing installed
; The uninstaller: 0 removed (also when files in use go at the next start,
; or the user's own files stay), 1 a step failed, 2 cancelled. Started as
; uninstall.exe /S it returns at once and goes on as a copy of itself; with
; _?=<its folder> after /S it can be waited for.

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
!include nsDialogs.nsh
!include StrFunc.nsh
!include "${GENERATED}\files.nsh"

Var PluginFolder  ; the host's plug-in folder
Var PluginBits    ; 32 or 64: the plug-in installed there
Var EarlierPluginFolder  ; what an earlier install put where
Var EarlierPluginBits
Var EarlierPluginFolderMade
Var PluginFolderMade    ; 1: the setup made the plug-in folder
Var Summary       ; where everything went, for the last page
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
!define MUI_CUSTOMFUNCTION_ABORT UserCancelled
!define MUI_CUSTOMFUNCTION_UNABORT un.UserCancelled
Page custom PluginChoicePage PluginChoiceLeave
!define MUI_PAGE_HEADER_TEXT "$(ProductPageTitle)"
!define MUI_PAGE_HEADER_SUBTEXT "$(ProductPageSubtitle)"
!define MUI_DIRECTORYPAGE_TEXT_TOP "$(ProductPageText)"
; Modern UI hands its two texts to DirText, whose further arguments are the
; Browse button's text and the prompt of the folder dialog: given here, so
; that the dialog asks for the folder this page is about.
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION '$(ProductPageFolder)" "" "$(ProductBrowsePrompt)'
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_PAGE_HEADER_TEXT "$(PluginPageTitle)"
!define MUI_PAGE_HEADER_SUBTEXT "$(PluginPageSubtitle)"
!define MUI_DIRECTORYPAGE_TEXT_TOP "$(PluginPageText)"
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION '$(PluginPageFolder)" "" "$(PluginBrowsePrompt)'
!define MUI_DIRECTORYPAGE_VARIABLE $PluginFolder
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE PluginFolderLeave
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_FINISHPAGE_NOAUTOCLOSE
!insertmacro MUI_PAGE_INSTFILES
Page custom DetailsPage
!define MUI_FINISHPAGE_TEXT "$(FinishText)"
!define MUI_FINISHPAGE_TEXT_REBOOT "$(FinishReboot)"
!insertmacro MUI_PAGE_FINISH
!define MUI_PAGE_HEADER_SUBTEXT "$(UninstallConfirmSubtitle)"
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first is the fallback; otherwise the user's interface language picks.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"
${UnStrStr}
!include texts.nsh
!include stock_texts.nsh
!include command_line.nsh
!include setup_log.nsh
!include codec_entries.nsh
!include program_files.nsh
!include setup_pages.nsh
!include start_menu.nsh
!include uninstall.nsh

; Cancelled by the user: the README's status for it, which NSIS would make 1.
Function UserCancelled
  SetErrorLevel 2
FunctionEnd

Function un.UserCancelled
  SetErrorLevel 2
FunctionEnd

; Where the tools lay before they had a folder of their own.
!macro RemoveLooseTool PATH
  Delete "${PATH}"
!macroend

Section "-Product" SecProduct
  SectionIn RO
  StrCpy $Failed ""
  SetOutPath "$INSTDIR"
  FileOpen $SetupLog "$INSTDIR\${SETUP_LOG}" w
  FileWriteWord $SetupLog 0xFEFF
  !insertmacro Note "${PRODUCT} ${VERSION}: $INSTDIR"
  !insertmacro ForEachTool RemoveLooseTool "$INSTDIR"
  !insertmacro InstallProgram "$INSTDIR" "${CODEC32_SOURCE}" "${CODEC32}"
  !insertmacro InstallTools32 "$INSTDIR\${TOOLS_FOLDER}"
  ${If} ${RunningX64}
    !insertmacro InstallProgram "$INSTDIR" "${CODEC64_SOURCE}" "${CODEC64}"
    !insertmacro InstallTools64 "$INSTDIR\${TOOLS_FOLDER}"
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
  Call CreateLinks
SectionEnd

Section "-Plug-in folder" SecPluginFolder
  Call RemoveEarlierPlugin
  ; A folder made by an earlier install into the same place stays ours.
  StrCpy $PluginFolderMade ""
  ${If} $EarlierPluginFolderMade == 1
  ${AndIf} $EarlierPluginFolder == $PluginFolder
    StrCpy $PluginFolderMade 1
  ${EndIf}
  ${IfNot} ${FileExists} "$PluginFolder\*.*"
    ClearErrors
    CreateDirectory "$PluginFolder"
    ${If} ${Errors}
      !insertmacro Failure "$(^CreateFolder)$PluginFolder"
    ${Else}
      StrCpy $PluginFolderMade 1
      !insertmacro Note "$(PluginFolderCreated)"
    ${EndIf}
  ${EndIf}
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
  WriteRegStr HKLM "${PRODUCT_KEY}" "PluginFolderMade" "$PluginFolderMade"
  !insertmacro WriteUninstallEntry
  Call WriteSummary
  ${If} ${RebootFlag}
    !insertmacro SummaryLine "$(RestartNeeded)"
    MessageBox MB_OK|MB_ICONINFORMATION "$(RestartNeeded)" /SD IDOK
  ${EndIf}
  ${If} $Failed != ""
    !insertmacro SummaryLine "$(SetupFailed)"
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
  ${If} $PluginBits != 32
  ${AndIf} $PluginBits != 64
    MessageBox MB_OK|MB_ICONSTOP "$(BadPluginBits)" /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  ${IfNot} ${RunningX64}
  ${AndIf} $PluginBits == 64
    ; No 64-bit host runs on 32-bit Windows.
    MessageBox MB_OK|MB_ICONSTOP "$(No64BitPlugin)" /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  ${If} ${Silent}
    ; An administrator's script must fail visibly rather than install a
    ; plug-in nowhere, or into a folder no host reads.
    ${If} $PluginFolder == ""
      SetErrorLevel 2
      Quit
    ${EndIf}
    ${IfNot} ${FileExists} "$PluginFolder\*.*"
      !insertmacro OptionValue "/CREATEPLUGINDIR" $R1
      ${If} ${Errors}
      ${OrIf} $R1 != ""
        SetErrorLevel 3
        Quit
      ${EndIf}
    ${EndIf}
  ${EndIf}
FunctionEnd

; The pages of the setup's own: which plug-in, the plug-in folder's check,
; and the last page that says where everything went. Each has its silent
; equivalent on the command line (/PLUGIN=, /CREATEPLUGINDIR, setup.log).

Var PluginRadio32
Var PluginRadio64

; Two radio buttons, one per host bitness, and how to tell which is yours.
Function PluginChoicePage
  !insertmacro MUI_HEADER_TEXT "$(PluginChoiceTitle)" "$(PluginChoiceSubtitle)"
  nsDialogs::Create 1018
  Pop $0
  ${If} $0 == error
    Abort
  ${EndIf}
  ${NSD_CreateLabel} 0 0 100% 12u "$(PluginChoiceText)"
  Pop $0
  ${NSD_CreateRadioButton} 10u 18u 290u 12u "$(PluginFor32)"
  Pop $PluginRadio32
  ${NSD_AddStyle} $PluginRadio32 ${WS_GROUP}
  ${NSD_CreateRadioButton} 10u 32u 290u 12u "$(PluginFor64)"
  Pop $PluginRadio64
  ${NSD_CreateLabel} 0 54u 100% 48u "$(PluginChoiceHowToTell)"
  Pop $0
  ${If} $PluginBits == 64
    ${NSD_Check} $PluginRadio64
  ${Else}
    ${NSD_Check} $PluginRadio32
  ${EndIf}
  ${IfNot} ${RunningX64}
    EnableWindow $PluginRadio64 0
    ${NSD_CreateLabel} 0 106u 100% 12u "$(PluginChoiceNo64)"
    Pop $0
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function PluginChoiceLeave
  ${NSD_GetState} $PluginRadio64 $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $PluginBits 64
  ${Else}
    StrCpy $PluginBits 32
  ${EndIf}
FunctionEnd

; A mistyped folder must not become a new, empty folder that no host reads:
; one that does not exist is made only when the user says so.
Function PluginFolderLeave
  ${If} $PluginFolder == ""
    MessageBox MB_OK|MB_ICONEXCLAMATION "$(PluginFolderMissing)"
    Abort
  ${EndIf}
  ${IfNot} ${FileExists} "$PluginFolder\*.*"
    ; Yes: the install makes it. No: this page again.
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "$(PluginFolderAbsent)" IDYES create
    Abort
    create:
  ${EndIf}
FunctionEnd

; The summary of where everything went, into $Summary, one line each; each
; line noted in setup.log as well.
!macro SummaryLine TEXT
  StrCpy $R0 "${TEXT}"
  !insertmacro Note "$R0"
  StrCpy $Summary "$Summary$R0$\r$\n"
!macroend

Function WriteSummary
  Push $R0
  Push $R1
  Push $R2
  Push $R3
  StrCpy $Summary ""
  !insertmacro PluginFileOf $PluginBits $R1
  StrCpy $R1 "$PluginFolder\$R1"
  !insertmacro SummaryLine "$(WherePlugin)"
  ${If} ${RunningX64}
    StrCpy $R1 "${CODEC32}, ${CODEC64}"
  ${Else}
    StrCpy $R1 "${CODEC32}"
  ${EndIf}
  !insertmacro SummaryLine "$(WhereCodecs)"
  StrCpy $R2 "$(ToolsLinkName)"
  StrCpy $R3 "$(CheckLinkName)"
  !insertmacro SummaryLine "$(WhereTools)"
  !insertmacro SummaryLine "$(WhereGuides)"
  !insertmacro SummaryLine "$(WhereLog)"
  Pop $R3
  Pop $R2
  Pop $R1
  Pop $R0
FunctionEnd

Function DetailsPage
  ${If} $Failed != ""
    !insertmacro MUI_HEADER_TEXT "$(DetailsTitle)" "$(DetailsFailedSubtitle)"
  ${Else}
    !insertmacro MUI_HEADER_TEXT "$(DetailsTitle)" "$(DetailsSubtitle)"
  ${EndIf}
  nsDialogs::Create 1018
  Pop $0
  ${If} $0 == error
    Abort
  ${EndIf}
  ; Read-only text that the user can select and copy the paths from.
  nsDialogs::CreateControl EDIT \
    ${DEFAULT_STYLES}|${WS_TABSTOP}|${WS_VSCROLL}|${ES_MULTILINE}|${ES_READONLY}|${ES_AUTOVSCROLL} \
    ${WS_EX_CLIENTEDGE} 0 0 100% 100% "$Summary"
  Pop $0
  nsDialogs::Show
FunctionEnd

; The Start menu's Zelvanoor folder, for every user: the guides, a Command
; Prompt in which the tools run as the guide prints them (the tools' folder
; first on that window's PATH alone: the system's PATH stays as it is), and
; the install check, whose window waits for Enter so that its report can be
; read.

!define START_MENU_FOLDER "$SMPROGRAMS\${PRODUCT}"

; Call with the shell's context set to all users.
Function CreateLinks
  Push $R0
  Push $R1
  Call RemoveLinks
  CreateDirectory "${START_MENU_FOLDER}"
  CreateShortcut "${START_MENU_FOLDER}\${GUIDE_LINK_EN}.lnk" "$INSTDIR\${GUIDE_EN}"
  CreateShortcut "${START_MENU_FOLDER}\${GUIDE_LINK_JA}.lnk" "$INSTDIR\${GUIDE_JA}"
  ${If} ${RunningX64}
    StrCpy $R1 zvcheck64
  ${Else}
    StrCpy $R1 zvcheck
  ${EndIf}
  ; cmd strips the outer quotes of /k's command and runs the rest; it opens
  ; in the user's own folder, where a file such as ffmpeg.exe can be put
  ; without administrator rights and is found first.
  StrCpy $R0 'title Zelvanoor & cd /d "%USERPROFILE%" & set "PATH=$INSTDIR\${TOOLS_FOLDER};%PATH%" & echo $(ToolsPromptHello)'
  CreateShortcut /NoWorkingDir "${START_MENU_FOLDER}\$(ToolsLinkName).lnk" "$SYSDIR\cmd.exe" '/k "$R0"'
  SetOutPath "$INSTDIR\${TOOLS_FOLDER}"
  CreateShortcut "${START_MENU_FOLDER}\$(CheckLinkName).lnk" "$INSTDIR\${TOOLS_FOLDER}\$R1.exe"
  Pop $R1
  Pop $R0
FunctionEnd

; Every name a link may have had, in either language.
!macro RemoveLinksFunction PREFIX
  Function ${PREFIX}RemoveLinks
    Delete "${START_MENU_FOLDER}\${GUIDE_LINK_EN}.lnk"
    Delete "${START_MENU_FOLDER}\${GUIDE_LINK_JA}.lnk"
    Delete "${START_MENU_FOLDER}\${TOOLS_LINK_EN}.lnk"
    Delete "${START_MENU_FOLDER}\${TOOLS_LINK_JA}.lnk"
    Delete "${START_MENU_FOLDER}\${CHECK_LINK_EN}.lnk"
    Delete "${START_MENU_FOLDER}\${CHECK_LINK_JA}.lnk"
    RMDir "${START_MENU_FOLDER}"
  FunctionEnd
!macroend
!insertmacro RemoveLinksFunction ""
!insertmacro RemoveLinksFunction "un."

; The uninstaller: it takes away what the setup installed and the folders the
; setup made, once nothing else is in them. It names what it leaves: the
; user's own files (an ffmpeg.exe put beside the tools, say), and files that
; a running program holds, which go when Windows restarts; it speaks of a
; restart only when there are such files.

Var InUse      ; files held by running programs, one to a line
Var LeftFiles  ; the user's own files, one to a line

; Stack: a file's full path. Deleted now, or at the restart when a running
; program holds it.
Function un.RemoveFile
  Exch $R9
  ${If} ${FileExists} "$R9"
    ClearErrors
    Delete "$R9"
    ${If} ${Errors}
      Delete /REBOOTOK "$R9"
      StrCpy $InUse "$InUse$R9$\r$\n"
      DetailPrint "$(FileInUse)"
    ${EndIf}
  ${EndIf}
  Pop $R9
FunctionEnd

!macro RemoveFile PATH
  Push "${PATH}"
  Call un.RemoveFile
!macroend

; A program's new version that still waits for the restart, beside it.
!macro RemoveWaitingFile PATH
  !insertmacro RemoveFile "${PATH}.new"
!macroend

!macro RemoveProgramFile PATH
  !insertmacro RemoveFile "${PATH}"
  !insertmacro RemoveWaitingFile "${PATH}"
!macroend

; Stack: a folder the setup made. It goes when it is empty; what is left in
; it and is not a file in use nor a folder already reported is the user's,
; and named. A folder that holds nothing but files in use goes after them at
; the restart.
Function un.RemoveFolder
  Exch $R9
  Push $R0
  Push $R1
  Push $R2
  Push $R3
  ClearErrors
  RMDir "$R9"
  ${If} ${FileExists} "$R9\*.*"
    StrCpy $R3 ""  ; the user's own entries found
    FindFirst $R0 $R1 "$R9\*.*"
    ${DoWhile} $R1 != ""
      ${If} $R1 != "."
      ${AndIf} $R1 != ".."
        ; A file in use, or a folder with files in use or the user's files
        ; named already: then the folder stays.
        ${UnStrStr} $R2 "$LeftFiles" "$R9\$R1\"
        ${If} $R2 != ""
          StrCpy $R3 1
        ${Else}
          ${UnStrStr} $R2 "$InUse" "$R9\$R1$\r$\n"
          ${If} $R2 == ""
            ${UnStrStr} $R2 "$InUse" "$R9\$R1\"
          ${EndIf}
        ${EndIf}
        ${If} $R2 == ""
          StrCpy $R3 1
          Push $R9
          StrCpy $R9 "$R9\$R1"
          DetailPrint "$(FileLeft)"
          StrCpy $LeftFiles "$LeftFiles$R9$\r$\n"
          Pop $R9
        ${EndIf}
      ${EndIf}
      FindNext $R0 $R1
    ${Loop}
    FindClose $R0
    ${If} $R3 == ""
      RMDir /REBOOTOK "$R9"
    ${EndIf}
  ${EndIf}
  Pop $R3
  Pop $R2
  Pop $R1
  Pop $R0
  Pop $R9
FunctionEnd

!macro RemoveFolder PATH
  Push "${PATH}"
  Call un.RemoveFolder
!macroend

; The uninstaller's own file. Started as the list of installed programs
; starts it, it runs as a copy of itself in the temporary folder and deletes
; its file like any other. Started with _?= (to be waited for), it runs from
; its own file, which Windows lets it rename though not delete: it moves
; into the temporary folder, so that the product's folder can go now, and is
; deleted there at the next start, as NSIS's own copies are. Where the move
; is refused as well (Wine refuses it), the file is one in use.
Function un.RemoveUninstaller
  GetFullPathName $R0 "$INSTDIR\${UNINSTALLER}"
  ${If} $R0 == $EXEPATH
    GetTempFileName $R1
    Delete "$R1"
    ClearErrors
    Rename "$EXEPATH" "$R1"
    ${IfNot} ${Errors}
      Delete /REBOOTOK "$R1"
      Return
    ${EndIf}
  ${EndIf}
  !insertmacro RemoveFile "$INSTDIR\${UNINSTALLER}"
FunctionEnd

Section "Uninstall"
  StrCpy $Failed ""
  StrCpy $InUse ""
  StrCpy $LeftFiles ""
  Call un.UseProductRegView
  ReadRegStr $PluginFolder HKLM "${PRODUCT_KEY}" "PluginFolder"
  ReadRegStr $PluginBits HKLM "${PRODUCT_KEY}" "PluginBits"
  ReadRegStr $PluginFolderMade HKLM "${PRODUCT_KEY}" "PluginFolderMade"
  ${If} ${RunningX64}
    SetRegView 64
    !insertmacro RemoveCodecEntry 64 "$INSTDIR\${CODEC64}"
    SetRegView 32
    !insertmacro RemoveCodecEntry 32 "$INSTDIR\${CODEC32}"
  ${Else}
    !insertmacro RemoveCodecEntry 32 "$INSTDIR\${CODEC32}"
  ${EndIf}
  Call un.UseProductRegView

  ${If} $PluginFolder != ""
    !insertmacro RemoveProgramFile "$PluginFolder\${PLUGIN32}"
    !insertmacro RemoveProgramFile "$PluginFolder\${PLUGIN64}"
  ${EndIf}
  !insertmacro RemoveProgramFile "$INSTDIR\${CODEC32}"
  !insertmacro RemoveProgramFile "$INSTDIR\${CODEC64}"
  !insertmacro ForEachTool RemoveProgramFile "$INSTDIR\${TOOLS_FOLDER}"
  ; Where the tools of versions before the tools folder lay.
  !insertmacro ForEachTool RemoveProgramFile "$INSTDIR"
  !insertmacro ForEachDocument RemoveFile "$INSTDIR"
  !insertmacro RemoveFile "$INSTDIR\${SETUP_LOG}"
  Call un.RemoveUninstaller
  !insertmacro RemoveFolder "$INSTDIR\${TOOLS_FOLDER}"
  !insertmacro RemoveFolder "$INSTDIR"
  ${If} $PluginFolderMade == 1
    !insertmacro RemoveFolder "$PluginFolder"
  ${EndIf}

  SetShellVarContext all
  Call un.RemoveLinks

  ClearErrors
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "${PRODUCT_KEY}"
  ${If} ${Errors}
    StrCpy $Failed 1
  ${EndIf}
  ${If} $InUse != ""
    StrCpy $R1 $InUse
    MessageBox MB_OK|MB_ICONINFORMATION "$(FilesInUse)" /SD IDOK
  ${EndIf}
  ${If} $LeftFiles != ""
    StrCpy $R1 $LeftFiles
    MessageBox MB_OK|MB_ICONINFORMATION "$(FilesLeft)" /SD IDOK
  ${EndIf}
  ${If} $Failed != ""
    DetailPrint "$(UninstallFailed)"
    MessageBox MB_OK|MB_ICONEXCLAMATION "$(UninstallFailed)" /SD IDOK
    SetErrorLevel 1
  ${EndIf}
SectionEnd

; The product's names and where it keeps its entries; what an install
; remembers for the next one.

!define PRODUCT "Zelvanoor"
!define PUBLISHER "the Zelvanoor authors"
!define UNINSTALLER "uninstall.exe"
!define SETUP_LOG "setup.log"
; One name in every language, so that an uninstall in another language finds
; the links an install made.
!define GUIDE_LINK_EN "Zelvanoor guide (English)"
!define GUIDE_LINK_JA "Zelvanoor ガイド（日本語）"
; The tools' links are named in the user's language; the uninstaller takes
; either away.
!define TOOLS_LINK_EN "Zelvanoor tools (Command Prompt)"
!define TOOLS_LINK_JA "Zelvanoor ツール（コマンドプロンプト）"
!define CHECK_LINK_EN "Check the Zelvanoor install"
!define CHECK_LINK_JA "Zelvanoor インストールの確認"
; Where the tools go in the product's folder, as the guide names it.
!define TOOLS_FOLDER "tools"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
; What the next install and the uninstaller need to know: where the plug-in
; went, which one, and whether the setup made its folder (PluginFolderMade 1),
; which the uninstaller then takes away when nothing else is in it.
!define PRODUCT_KEY "Software\${PRODUCT}"

; The product's own entries live in the view of its bitness: the 64-bit one on
; 64-bit Windows, where the list of installed programs shows them as such.
!macro UseProductRegViewFunction PREFIX
  Function ${PREFIX}UseProductRegView
    ${If} ${RunningX64}
      SetRegView 64
    ${Else}
      SetRegView default
    ${EndIf}
  FunctionEnd
!macroend
!insertmacro UseProductRegViewFunction ""
!insertmacro UseProductRegViewFunction "un."

; In .onInit, with the product's view: an earlier install's folder (unless /D=
; named another) and its plug-in, which become this install's defaults.
Function ReadEarlierInstall
  ReadRegStr $R0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $R0 != ""
  ${AndIf} $INSTDIR == "$PROGRAMFILES64\${PRODUCT}"
    StrCpy $INSTDIR $R0
  ${EndIf}
  ReadRegStr $EarlierPluginFolder HKLM "${PRODUCT_KEY}" "PluginFolder"
  ReadRegStr $EarlierPluginBits HKLM "${PRODUCT_KEY}" "PluginBits"
  ReadRegStr $EarlierPluginFolderMade HKLM "${PRODUCT_KEY}" "PluginFolderMade"
  StrCpy $PluginFolder $EarlierPluginFolder
  StrCpy $PluginBits $EarlierPluginBits
  ${If} $PluginBits == ""
    ${If} ${RunningX64}
      StrCpy $PluginBits 64
    ${Else}
      StrCpy $PluginBits 32
    ${EndIf}
  ${EndIf}
FunctionEnd

!macro PluginFileOf BITS RESULT
  ${If} ${BITS} == 64
    StrCpy ${RESULT} "${PLUGIN64}"
  ${Else}
    StrCpy ${RESULT} "${PLUGIN32}"
  ${EndIf}
!macroend

; An install into another plug-in folder, or of the other bitness, takes the
; earlier plug-in away: a host must not load two of them.
Function RemoveEarlierPlugin
  ${If} $EarlierPluginFolder == ""
    Return
  ${EndIf}
  !insertmacro PluginFileOf $EarlierPluginBits $R0
  !insertmacro PluginFileOf $PluginBits $R1
  ${If} "$EarlierPluginFolder\$R0" != "$PluginFolder\$R1"
    Delete /REBOOTOK "$EarlierPluginFolder\$R0"
  ${EndIf}
  ; A folder the earlier install made, and which is no longer used, goes
  ; when nothing else is in it.
  ${If} $EarlierPluginFolderMade == 1
  ${AndIf} $EarlierPluginFolder != $PluginFolder
    RMDir "$EarlierPluginFolder"
  ${EndIf}
FunctionEnd

; The entry in the system's list of installed programs.
!macro WriteUninstallEntry
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; In KB: the product's folder and the plug-in.
  ${GetSize} "$INSTDIR" "/S=0K" $R0 $R1 $R2
  !insertmacro PluginFileOf $PluginBits $R3
  ${GetSize} "$PluginFolder" "/M=$R3 /S=0K /G=0" $R1 $R2 $R4
  IntOp $R0 $R0 + $R1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $R0
!macroend

; vidc.ZVNR in the driver list of the registry view chosen before (SetRegView),
; the entry through which every program of that view's bitness finds the
; codec. The same rule as the plug-in's own registration: an entry naming a
; file called as one of our codecs is ours (an earlier install, or a run that
; ended without its teardown) and is replaced; any other product's entry
; stays as it is, and the setup says so.

!define DRIVERS_KEY "Software\Microsoft\Windows NT\CurrentVersion\Drivers32"
!define CODEC_ENTRY "vidc.ZVNR"

; The folder as the entries name it. The system's driver loader takes what
; follows the first space of an entry as the driver's arguments, so a folder
; with a space in it (Program Files) is named in its short form, which has
; none; the file keeps its own name, by which the plug-in knows the codec as
; ours. Call after the codecs are in place.
Function CodecFolder
  Exch $R0
  Push $R1
  Push $R2
  GetFullPathName /SHORT $R1 $R0
  ${If} $R1 != ""
    StrCpy $R0 $R1
  ${EndIf}
  ; Short names can be switched off on a drive: then say what will fail.
  StrCpy $R1 0
  ${Do}
    StrCpy $R2 $R0 1 $R1
    ${If} $R2 == ""
      ${Break}
    ${ElseIf} $R2 == " "
      !insertmacro Note "$(CodecFolderSpace)"
      ${Break}
    ${EndIf}
    IntOp $R1 $R1 + 1
  ${Loop}
  Pop $R2
  Pop $R1
  Exch $R0
FunctionEnd

!macro WriteCodecEntry BITS PATH
  ClearErrors
  ReadRegStr $R0 HKLM "${DRIVERS_KEY}" "${CODEC_ENTRY}"
  StrCpy $R1 ours
  ${If} ${Errors}
    ; Absent, or present as another type (then $R0 shows its value).
    ${If} $R0 != ""
      StrCpy $R1 others
    ${EndIf}
  ${ElseIf} $R0 != ""
    ${GetFileName} "$R0" $R2
    ${If} $R2 != "${CODEC32}"
    ${AndIf} $R2 != "${CODEC64}"
      StrCpy $R1 others
    ${EndIf}
  ${EndIf}
  StrCpy $R2 "${BITS}"
  ${If} $R1 == others
    !insertmacro Note "$(CodecEntryOthers)"
  ${Else}
    ClearErrors
    WriteRegStr HKLM "${DRIVERS_KEY}" "${CODEC_ENTRY}" "${PATH}"
    StrCpy $R0 "${PATH}"
    ${If} ${Errors}
      !insertmacro Failure "$(CodecEntryRefused)"
    ${Else}
      !insertmacro Note "$(CodecEntryWritten)"
    ${EndIf}
  ${EndIf}
!macroend

; Only the entry naming this install's codec goes, in whichever form it
; names it; whatever else the entry names now (another product, a serving run
; of a copied plug-in) stays. Call while the codec is still there.
!macro RemoveCodecEntry BITS PATH
  ClearErrors
  ReadRegStr $R0 HKLM "${DRIVERS_KEY}" "${CODEC_ENTRY}"
  ${IfNot} ${Errors}
    GetFullPathName /SHORT $R1 "$R0"
    GetFullPathName /SHORT $R3 "${PATH}"
    ${If} $R1 != ""
    ${AndIf} $R1 == $R3
      DeleteRegValue HKLM "${DRIVERS_KEY}" "${CODEC_ENTRY}"
      StrCpy $R2 "${BITS}"
      DetailPrint "$(CodecEntryRemoved)"
    ${EndIf}
  ${EndIf}
!macroend

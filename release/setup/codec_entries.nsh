; vidc.ZVNR in the driver list of the registry view chosen before (SetRegView),
; the entry through which every program of that view's bitness finds the
; codec. The same rule as the plug-in's own registration: an entry naming a
; file called as one of our codecs is ours (an earlier install, or a run that
; ended without its teardown) and is replaced; any other product's entry
; stays as it is, and the setup says so.

!define DRIVERS_KEY "Software\Microsoft\Windows NT\CurrentVersion\Drivers32"
!define CODEC_ENTRY "vidc.ZVNR"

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

; Only the entry naming this install's codec goes; whatever else the entry
; names now (another product, a serving run of a copied plug-in) stays.
!macro RemoveCodecEntry BITS PATH
  ClearErrors
  ReadRegStr $R0 HKLM "${DRIVERS_KEY}" "${CODEC_ENTRY}"
  ${IfNot} ${Errors}
  ${AndIf} $R0 == "${PATH}"
    DeleteRegValue HKLM "${DRIVERS_KEY}" "${CODEC_ENTRY}"
    StrCpy $R2 "${BITS}"
    DetailPrint "$(CodecEntryRemoved)"
  ${EndIf}
!macroend

; Program files are written beside their place and then put there: a file
; that a running program holds (a codec loaded by an application, the plug-in
; by the host) cannot be deleted, and is then replaced when Windows starts
; next, instead of failing the install or leaving an old and a new part
; side by side unnoticed.

; Stack: the file's full path; its new contents lie at the same path + ".new".
Function PutNewFileInPlace
  Exch $0
  ClearErrors
  Delete "$0"
  ${If} ${Errors}
    ClearErrors
    Rename /REBOOTOK "$0.new" "$0"
    ${If} ${Errors}
      !insertmacro Failure "$(FileNotReplaced)"
    ${Else}
      !insertmacro Note "$(FileHeld)"
    ${EndIf}
  ${Else}
    ClearErrors
    Rename "$0.new" "$0"
    ${If} ${Errors}
      !insertmacro Failure "$(FileNotReplaced)"
    ${EndIf}
  ${EndIf}
  Pop $0
FunctionEnd

!macro InstallProgram FOLDER SOURCE NAME
  SetOutPath "${FOLDER}"
  File "/oname=${NAME}.new" "${SOURCE}"
  Push "${FOLDER}\${NAME}"
  Call PutNewFileInPlace
!macroend

!macro InstallDocument FOLDER SOURCE NAME
  SetOutPath "${FOLDER}"
  File "/oname=${NAME}" "${SOURCE}"
!macroend

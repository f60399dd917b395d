; Every note of the install goes into the details list and into setup.log in
; the product's folder (UTF-16, as Notepad reads it), where an administrator
; who installed silently finds it.

Function Note
  Exch $R9
  DetailPrint "$R9"
  ${If} $SetupLog != ""
    FileWriteUTF16LE $SetupLog "$R9$\r$\n"
  ${EndIf}
  Pop $R9
FunctionEnd

!macro Note TEXT
  Push "${TEXT}"
  Call Note
!macroend

; A step that failed: noted, and the setup ends with exit status 1.
!macro Failure TEXT
  StrCpy $Failed 1
  !insertmacro Note "${TEXT}"
!macroend

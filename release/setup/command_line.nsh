; The setup's own options on its command line, as cmd passes them
; (/PLUGINDIR="C:\a b", /PLUGINDIR=C:\ab) and as programs that quote a whole
; argument do ("/PLUGINDIR=C:\a b"). Names compare without regard to case.

; Stack: the option's name with its "=" (e.g. "/PLUGINDIR="). Leaves its
; value on the stack, or "" with the error flag set when it is not given.
Function OptionValue
  Exch $R1
  Push $R2
  Push $R3
  Push $R4
  Push $R5
  Push $R6
  ${GetParameters} $R2
  StrLen $R5 $R1
  StrCpy $R3 0
  StrCpy $R6 ""
  ${Do}
    StrCpy $R4 $R2 $R5 $R3
    ${If} $R4 == ""
      ${Break}
    ${EndIf}
    ${If} $R4 == $R1
      ; Only where an argument starts: "/PLUGIN=" must not match inside a value.
      IntOp $R4 $R3 - 1
      ${If} $R3 == 0
        StrCpy $R6 start
      ${Else}
        StrCpy $R4 $R2 1 $R4
        ${If} $R4 == " "
          StrCpy $R6 start
        ${ElseIf} $R4 == '"'
          StrCpy $R6 quoted
        ${EndIf}
      ${EndIf}
      ${If} $R6 != ""
        ${Break}
      ${EndIf}
    ${EndIf}
    IntOp $R3 $R3 + 1
  ${Loop}
  ${If} $R6 == ""
    StrCpy $R1 ""
    SetErrors
  ${Else}
    IntOp $R3 $R3 + $R5
    StrCpy $R2 $R2 "" $R3  ; what follows the "="
    StrCpy $R4 $R2 1
    ${If} $R4 == '"'
      StrCpy $R6 quoted
      StrCpy $R2 $R2 "" 1
    ${EndIf}
    ; The value ends at the closing quote, or unquoted at the next space.
    StrCpy $R3 0
    ${Do}
      StrCpy $R4 $R2 1 $R3
      ${If} $R4 == ""
        ${Break}
      ${EndIf}
      ${If} $R6 == quoted
        ${If} $R4 == '"'
          ${Break}
        ${EndIf}
      ${ElseIf} $R4 == " "
        ${Break}
      ${EndIf}
      IntOp $R3 $R3 + 1
    ${Loop}
    StrCpy $R1 $R2 $R3
    ClearErrors
  ${EndIf}
  Pop $R6
  Pop $R5
  Pop $R4
  Pop $R3
  Pop $R2
  Exch $R1
FunctionEnd

!macro OptionValue NAME RESULT
  Push "${NAME}"
  Call OptionValue
  Pop ${RESULT}
!macroend

' The automation object as a VBScript page or script uses it: created by
' ProgID, late-bound, optional arguments left out, errors read from ErrNo.
' Wine's cscript reports no script errors, so the last line must be the
' PASSED marker and the exit code the number of failures.
Option Explicit

Dim failures : failures = 0
Sub Expect(ok, what)
  If Not ok Then
    failures = failures + 1
    WScript.Echo "FAIL " & what
  End If
End Sub

Dim o : Set o = CreateObject("TarskMelgor64.clsHIDLock")
Dim zeros14 : zeros14 = " 00 00 00 00 00 00 00 00 00 00 00 00 00 00"

' Conversions need no Init; omitted arguments take the type library's defaults.
Expect o.ConvStringToHEXString("AB") = "41 42" & zeros14, "ConvStringToHEXString with defaults"
Expect o.ConvStringToHEXString("AB", 2) = "41 42", "ConvStringToHEXString with a length"
Expect o.ConvStringToHEXString("AB", , "-") = "41-42" & Replace(zeros14, " ", "-"), "an omitted middle argument"
Expect o.ConvStringToDelimiteredString("AB", 4) = "65.66.0.0", "ConvStringToDelimiteredString"
Expect o.ConvHEXStringToString("414243") = "ABC", "ConvHEXStringToString"
Expect o.ConvDelimiteredStringToHEXString("10.27", 4, ".", "") = "0A1B0000", "ConvDelimiteredStringToHEXString"
Expect o.ErrNo = 0, "conversions leave ErrNo alone"

' Before Init there is no registry: error 1, no fault.
Expect o.GetDeviceCount() = 0, "no keys before Init"
Expect o.ErrNo = 1, "ErrNo 1 before Init"

o.Init
Expect o.GetDeviceCount() = 0, "no keys under Wine"
o.SelectDevice "10.27.44.61"
Expect o.ErrNo = 1, "selecting a missing key"
Expect o.ErrDescr = "Device not found", "ErrDescr"
Expect Len(o.ErrDescrFA) > 0, "ErrDescrFA"
Expect TypeName(o.ErrNo) = "Long", "ErrNo is a Long"

' A device member with nothing selected: no script error, ErrNo 132.
Expect o.GetDataBlockStr("1.2.3.4", "0.0.0.0", 0, 16) = "", "GetDataBlockStr without a selection"
Expect o.ErrNo = 132, "ErrNo 132 without a selection"
o.SetDataBlockStr "1.2.3.4", "0.0.0.0", 0, 4, "ab"
Expect o.ErrNo = 132, "SetDataBlockStr with defChar left out"
Expect o.DeviceName = "", "DeviceName without a cursor"

' Two objects share the process's state.
Dim second : Set second = CreateObject("TarskMelgor64.clsHIDLock")
o.SelectDevice "nothing"
Expect second.ErrNo = 1, "state shared between objects"
o.Finalize

If failures = 0 Then
  WScript.Echo "hidlock_test.vbs: PASSED (0 failed)"
Else
  WScript.Echo "hidlock_test.vbs: FAILED (" & failures & " failed)"
End If
WScript.Quit failures

' SPDX-License-Identifier: Apache-2.0
' The automation object as a VBScript page or script uses it: created by
' its ProgID (the first argument: the 64- or the 32-bit build's),
' late-bound, optional arguments left out, errors read from ErrNo.
' The harness serves two virtual keys (see run_wine_tests.sh); this script
' writes addresses 100 to 131 of the first. Wine's cscript reports no script
' errors, so the last line must be the PASSED marker and the exit code the
' number of failures.
Option Explicit

Dim failures : failures = 0
Sub Expect(ok, what)
  If Not ok Then
    failures = failures + 1
    WScript.Echo "FAIL " & what
  End If
End Sub

Const vid = "10.20.30.40"
Const pwd = "0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0"
Dim progId : progId = WScript.Arguments(0)
Dim o : Set o = CreateObject(progId)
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
Expect o.GetDeviceCount() = 2, "two virtual keys"
o.GetFirstDevice
Expect o.DeviceSerial = "10.27.44.61", "the first key listed"
Expect o.DeviceVer = "9.2F", "its version text"
Expect TypeName(o.ErrNo) = "Long", "ErrNo is a Long"

' A device member with nothing selected: no script error, ErrNo 132.
Expect o.GetDataBlockStr(vid, pwd, 100, 16) = "", "GetDataBlockStr without a selection"
Expect o.ErrNo = 132, "ErrNo 132 without a selection"

o.SelectDevice "10.27.44.61"
Expect o.ErrNo = 0, "selecting the first key"
Expect o.SelectedName = "Tarsk HID Dedi FULL", "SelectedName"

' defChar left out: the block is padded with " ".
o.SetDataBlockStr vid, pwd, 100, 8, "xxxxxxxx", "x"
o.SetDataBlockStr vid, pwd, 100, 8, "ab"
Expect o.ErrNo = 0, "SetDataBlockStr with defChar left out"
Expect o.GetDataBlockStr(vid, pwd, 100, 8) = "ab      ", "the default padding"
Expect o.GetDataByte(vid, pwd, 100) = 97, "GetDataByte"
Expect o.GetDataHEXBlock(vid, pwd, 100, 3) = "616220", "GetDataHEXBlock"

' ErrNo after a device error: a wrong vendor code.
Expect o.GetDataBlockStr("10.20.30.41", pwd, 100, 8) = "", "nothing read with a wrong vendor code"
Expect o.ErrNo = 12, "ErrNo 12 for a wrong vendor code"
Expect Len(o.ErrDescr) > 0 And Len(o.ErrDescrFA) > 0, "error texts"
o.GetDeviceStatus
Expect o.ErrNo = 0, "the key is still usable"

' Two objects share the process's state.
Dim second : Set second = CreateObject(progId)
Expect second.SelectedSerial = "10.27.44.61", "selection shared between objects"
o.SelectDevice "nothing"
Expect second.ErrNo = 1, "error number shared between objects"
o.Finalize

If failures = 0 Then
  WScript.Echo "hidlock_test.vbs: PASSED (0 failed)"
Else
  WScript.Echo "hidlock_test.vbs: FAILED (" & failures & " failed)"
End If
WScript.Quit failures

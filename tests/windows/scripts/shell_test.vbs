' SPDX-License-Identifier: Apache-2.0
' The network client as a VBScript page or script uses it: created by
' ProgID (the second argument: the 64- or the 32-bit build's), late-bound,
' talking to a THLwebService on 127.0.0.1 whose port is the first argument.
' The service shares a virtual key of the harness (see run_wine_tests.sh);
' this script writes addresses 200 to 207 of it.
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

Const vid = "10.20.30.40"
Const pwd = "0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0"
Dim port : port = CLng(WScript.Arguments(0))
Dim progId : progId = WScript.Arguments(1)
Dim o : Set o = CreateObject(progId)

' Conversions are local: no init, no service; omitted arguments take defaults.
Expect o.ConvStringToHEXString("AB", 2) = "41 42", "ConvStringToHEXString"
Expect o.ConvStringToDelimiteredString("AB", 4) = "65.66.0.0", "ConvStringToDelimiteredString"
Expect o.ConvHEXStringToString("414243") = "ABC", "ConvHEXStringToString with its default length"
Expect o.ErrNo = 0, "conversions leave ErrNo alone"

' Before init there is no HTTP client: every request fails with 30.
Expect o.Host = "", "no host before init"
Expect o.Port = 0, "no port before init"
o.GetFirstDevice
Expect o.ErrNo = 30, "ErrNo 30 before init"
Expect o.ErrDescr = "Web Service is unreachable", "ErrDescr for 30"

o.init
Expect o.ErrNo = 0, "init clears ErrNo"
Expect o.Host = "127.0.0.1", "the default host"
Expect o.Port = 8074, "the default port"
o.Port = port
Expect o.Port = port, "the port written"

' A device command without a login: 29.
Expect o.GetDeviceCount() = 0, "no count without a login"
Expect o.ErrNo = 29, "ErrNo 29 without a login"

o.Login "bob", "wrong password"
Expect o.ErrNo <> 0, "a wrong password is refused"
' The login renews the session id: the commands below are answered only because
' the client follows the new cookie.
o.Login "bob", "bob-Pass1"
Expect o.ErrNo = 0, "logged in"

' The service shares the key of the product it serves (0A1B2C3D).
Expect o.GetDeviceCount() = 1, "one key behind the service"
o.GetFirstDevice
Expect o.ErrNo = 0, "GetFirstDevice"
Expect o.DeviceSerial = "10.27.44.61", "the first key's serial cached"
Expect o.DeviceName = "Tarsk HID Dedi FULL", "the first key's name cached"
o.GetNextDevice
Expect o.ErrNo = 1, "past the last key"
Expect o.DeviceSerial = "" And o.DeviceName = "", "the cache cleared past the last key"

o.SelectDevice "10.27.44.61"
Expect o.ErrNo = 21, "selection accepted (21)"
Expect o.ErrDescr = "Net Client accepted", "ErrDescr for 21"
Expect o.SelectedSerial = "10.27.44.61", "SelectedSerial"
Expect o.ErrNo = 21, "SelectedSerial leaves ErrNo"
Expect o.GetSerial() = "10.27.44.61", "GetSerial"

' defChar left out: the block is padded with " ".
o.SetDataBlockStr vid, pwd, 200, 8, "ab"
Expect o.ErrNo = 0, "SetDataBlockStr with defChar left out"
Expect o.GetDataBlockStr(vid, pwd, 200, 8) = "ab      ", "the block read back"
Expect o.GetDataByte(vid, pwd, 200) = 97, "GetDataByte"
Expect o.GetDataHEXBlock(vid, pwd, 200, 3) = "616220", "GetDataHEXBlock"

' ErrNo after a device error: a wrong vendor code.
Expect o.GetDataBlockStr("10.20.30.41", pwd, 200, 8) = "", "nothing read with a wrong vendor code"
Expect o.ErrNo = 12, "ErrNo 12 for a wrong vendor code"
Expect Len(o.ErrDescr) > 0 And Len(o.ErrDescrFA) > 0, "error texts"

' Two objects share the process's client: settings, session, error number.
Dim second : Set second = CreateObject(progId)
Expect second.ErrNo = 12, "error number shared between objects"
Expect second.Port = port, "settings shared between objects"
Expect second.GetDeviceCount() = 1, "session shared between objects"

o.Logout
Expect o.ErrNo = 0, "logged out"
o.GetDeviceCount
Expect o.ErrNo = 29, "ErrNo 29 after the logout"

If failures = 0 Then
  WScript.Echo "shell_test.vbs: PASSED (0 failed)"
Else
  WScript.Echo "shell_test.vbs: FAILED (" & failures & " failed)"
End If
WScript.Quit failures

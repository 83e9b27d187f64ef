' SPDX-License-Identifier: Apache-2.0
' The network client over HTTPS (WinHTTP's secure flag): created by ProgID
' (the second argument), talking to a THLwebService with TLS on port (the
' first argument) as https://localhost. Its certificate's authority is in the
' prefix's root store when the third argument is "trusted": the client then
' works as over HTTP; otherwise it refuses the service with 30.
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

Dim port : port = CLng(WScript.Arguments(0))
Dim o : Set o = CreateObject(WScript.Arguments(1))
Dim trusted : trusted = (WScript.Arguments(2) = "trusted")

o.init
o.Host = "https://localhost"
o.Port = port
Expect o.Host = "https://localhost", "the host written with its scheme"
o.Login "bob", "bob-Pass1"
If trusted Then
  Expect o.ErrNo = 0, "logged in over HTTPS"
  Expect o.GetDeviceCount() = 1, "one key behind the service"
  o.SelectDevice "10.27.44.61"
  Expect o.ErrNo = 21, "selection accepted (21)"
  Expect o.GetSerial() = "10.27.44.61", "GetSerial over HTTPS"
  o.Logout
  Expect o.ErrNo = 0, "logged out"
Else
  Expect o.ErrNo = 30, "a certificate of an unknown authority is refused with 30"
  Expect o.GetDeviceCount() = 0 And o.ErrNo = 30, "and nothing else goes through"
End If

If failures = 0 Then
  WScript.Echo "shell_https_test.vbs: PASSED (0 failed)"
Else
  WScript.Echo "shell_https_test.vbs: FAILED (" & failures & " failed)"
End If
WScript.Quit failures

' SPDX-License-Identifier: Apache-2.0
' The automation objects as an installed program meets them, created by
' ProgID with the bitness of the cscript that runs this script:
'   cscript installed_objects.vbs present|absent SUFFIX
' SUFFIX is "64" for the 64-bit ProgIDs, "" for the 32-bit ones. "present":
' both classes are created and answer (with no key plugged in, Init lists
' none); "absent": creating either fails. Wine's cscript reports no script
' errors, so the last line is the PASSED or FAILED marker.
Option Explicit

Dim failures : failures = 0
Sub Expect(ok, what)
  If Not ok Then
    failures = failures + 1
    WScript.Echo "FAIL " & what
  End If
End Sub

Function Created(progid)
  Dim o
  On Error Resume Next
  Set o = CreateObject(progid)
  Created = (Err.Number = 0)
  Err.Clear
End Function

Dim mode : mode = WScript.Arguments(0)
Dim suffix : suffix = ""
If WScript.Arguments.Count > 1 Then suffix = WScript.Arguments(1)
Dim lockId : lockId = "TarskMelgor" & suffix & ".clsHIDLock"
Dim shellId : shellId = "TarskMelgorNT" & suffix & ".WSshell"

If mode = "present" Then
  Dim lock : Set lock = CreateObject(lockId)
  Expect lock.ConvStringToHEXString("AB", 2) = "41 42", lockId & " converts"
  lock.Init
  Expect lock.ErrNo = 0, lockId & " Init"
  Expect lock.GetDeviceCount() = 0, lockId & " lists no key"
  lock.Finalize
  Dim shell : Set shell = CreateObject(shellId)
  Expect shell.ConvHEXStringToString("414243") = "ABC", shellId & " converts"
Else
  Expect Not Created(lockId), lockId & " is still registered"
  Expect Not Created(shellId), shellId & " is still registered"
End If

If failures = 0 Then
  WScript.Echo "installed_objects " & mode & ": PASSED (" & lockId & ", " & shellId & ")"
Else
  WScript.Echo "installed_objects " & mode & ": FAILED (" & failures & ")"
End If
WScript.Quit failures

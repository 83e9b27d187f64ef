// SPDX-License-Identifier: Apache-2.0
// The automation object from JScript, created by the ProgID given as the
// first argument (the 64- or the 32-bit build's): late-bound calls, omitted optional
// arguments, ErrNo after a device error. The harness serves two virtual keys
// (see run_wine_tests.sh); this script writes addresses 200 to 215 of the
// second. Wine's cscript reports no script errors, so the last line must be
// the PASSED marker.
var failures = 0;
function expect(ok, what) {
  if (!ok) {
    failures++;
    WScript.Echo("FAIL " + what);
  }
}

var vid = "10.20.30.40";
var pwd = "0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0";
var o = new ActiveXObject(WScript.Arguments(0));
var zeros = " 00 00 00 00 00 00 00 00 00 00 00 00 00 00";

expect(o.ConvStringToHEXString("AB") === "41 42" + zeros, "ConvStringToHEXString with defaults");
expect(o.ConvHEXStringToDelimiteredString("0A1B2C3D", 4) === "10.27.44.61", "DSep defaults to a full stop");
expect(o.ConvDelimiteredStringToString("65.66.67") === "ABC", "ConvDelimiteredStringToString with defaults");
expect(o.ErrNo === 0, "conversions leave ErrNo alone");

o.Init();
o.GetDeviceReady();
expect(o.ErrNo === 132, "a device member without a selection gives 132");
expect(o.ErrDescr === "No device was selected", "ErrDescr of 132: " + o.ErrDescr);

o.SelectDevice("11223344AABBCCDD");
expect(o.ErrNo === 0, "selecting the second key");
expect(o.SelectedVer === "15.1DP", "its version text: " + o.SelectedVer);
o.SetDataHEXBlock(vid, pwd, 200, 4, "DEADBEEF");
expect(o.ErrNo === 0, "SetDataHEXBlock");
expect(o.GetDataHEXBlock(vid, pwd, 200, 4) === "DEADBEEF", "GetDataHEXBlock");
o.SetDataBlockStr(vid, pwd, 204, 4, "j");
expect(o.GetDataBlockStr(vid, pwd, 204, 4) === "j   ", "defChar left out pads with spaces");

o.GetEncryption(vid, pwd, "1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16", 1);
expect(o.ErrNo === 51, "ErrNo 51 without an AES key: " + o.ErrNo);
o.Finalize();

WScript.Echo(failures === 0 ? "hidlock_test.js: PASSED (0 failed)" : "hidlock_test.js: FAILED (" + failures + " failed)");
WScript.Quit(failures);

// The automation object from JScript: late-bound calls, omitted optional
// arguments, ErrNo after a device error. Wine's cscript reports no script
// errors, so the last line must be the PASSED marker.
var failures = 0;
function expect(ok, what) {
  if (!ok) {
    failures++;
    WScript.Echo("FAIL " + what);
  }
}

var o = new ActiveXObject("TarskMelgor64.clsHIDLock");
var zeros = " 00 00 00 00 00 00 00 00 00 00 00 00 00 00";

expect(o.ConvStringToHEXString("AB") === "41 42" + zeros, "ConvStringToHEXString with defaults");
expect(o.ConvHEXStringToDelimiteredString("0A1B2C3D", 4) === "10.27.44.61", "DSep defaults to a full stop");
expect(o.ConvDelimiteredStringToString("65.66.67") === "ABC", "ConvDelimiteredStringToString with defaults");
expect(o.ErrNo === 0, "conversions leave ErrNo alone");

o.Init();
o.SelectDevice("0A1B2C3D");
expect(o.ErrNo === 1, "selecting a missing key gives 1");
o.GetDeviceReady();
expect(o.ErrNo === 132, "a device member without a selection gives 132");
expect(o.ErrDescr === "No device was selected", "ErrDescr of 132: " + o.ErrDescr);
o.Finalize();

WScript.Echo(failures === 0 ? "hidlock_test.js: PASSED (0 failed)" : "hidlock_test.js: FAILED (" + failures + " failed)");
WScript.Quit(failures);

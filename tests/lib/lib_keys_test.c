// SPDX-License-Identifier: Apache-2.0
/* The library loaded with dlopen and driven as a C application drives it,
   against the virtual keys of the emulator daemon (started by the test
   runner, which sets DEDI_EMULATOR): listing, selection, every data,
   identity, cipher and secret export, and result-variable ownership (the
   sanitizer build runs this under LeakSanitizer).

   usage: lib_keys_test LIBRARY
   Keys expected (see keys.json): 0A1B2C3D "Tarsk HID Dedi FULL" (0x8AC8,
   release 0x0902, 400 bytes) and 1122334455667788 "Tarsk HID Dedi with Data"
   (0x8ACA, release 0x0F01, 4096 bytes, plugged in first), both with the
   vendor code 10.20.30.40 and in their factory state. */
#include <stdlib.h>

#include "c_check.h"
#include "lib_loader.h"

static struct Library L;

static const char16_t *const kVid = u"10.20.30.40";
static const char16_t *const kZeroPwd = u"0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0";
static const char16_t *const kWrongPwd = u"9.9.9.9.9.9.9.9.9.9.9.9.9.9.9.9";

/* BSTR arguments made once and freed at the end. */
static BSTR made[256];
static size_t made_count = 0;

static BSTR T(const char16_t *literal) {
  BSTR text = L.SysAllocString(literal);
  if (made_count < sizeof made / sizeof made[0]) made[made_count++] = text;
  return text;
}

static void free_made(void) {
  while (made_count) L.SysFreeString(made[--made_count]);
}

static void enumeration(void) {
  BSTR v = NULL;
  /* The count leaves the error number alone. */
  L.SelectDevice(NULL);
  CHECK_NUM(L.Get_ErrNo(), 1);
  CHECK_NUM(L.GetDeviceCount(), 2);
  CHECK_NUM(L.Get_ErrNo(), 1);

  L.Get_CurrDevName(&v); /* no cursor yet */
  CHECK(v == NULL);

  /* Keys of product id 0x8AC8 come first, whatever the plugging order. */
  L.GetFirstDevice();
  CHECK_NUM(L.Get_ErrNo(), 0);
  L.Get_CurrDevName(&v);
  CHECK_TEXT(v, u"Tarsk HID Dedi FULL");
  L.Get_CurrDevVer(&v);
  CHECK_TEXT(v, u"9.2F");
  L.Get_CurrDevSerial(&v);
  CHECK_TEXT(v, u"10.27.44.61");

  L.GetNextDevice();
  CHECK_NUM(L.Get_ErrNo(), 0);
  L.Get_CurrDevName(&v);
  CHECK_TEXT(v, u"Tarsk HID Dedi with Data");
  L.Get_CurrDevVer(&v);
  CHECK_TEXT(v, u"15.1DP");
  L.Get_CurrDevSerial(&v);
  CHECK_TEXT(v, u"17.34.51.68.85.102.119.136");

  L.GetNextDevice();
  CHECK_NUM(L.Get_ErrNo(), 1);
  L.Get_CurrDevSerial(&v); /* the cursor is gone: the old text is freed */
  CHECK(v == NULL);
  L.GetNextDevice();
  CHECK_NUM(L.Get_ErrNo(), 1);
}

static void selection(void) {
  BSTR v = NULL;
  L.SelectDevice(T(u"1122334455667788"));
  CHECK_NUM(L.Get_ErrNo(), 0);
  L.Get_SelectedDevSerial(&v);
  CHECK_TEXT(v, u"17.34.51.68.85.102.119.136");
  L.Get_SelectedDevVer(&v);
  CHECK_TEXT(v, u"15.1DP");

  /* Dotted decimal, as the cursor queries give it. */
  L.SelectDevice(T(u"10.27.44.61"));
  CHECK_NUM(L.Get_ErrNo(), 0);
  L.Get_SelectedDevName(&v);
  CHECK_TEXT(v, u"Tarsk HID Dedi FULL");

  /* The serial is compared exactly: lower case selects nothing and drops
     the earlier selection. */
  L.SelectDevice(T(u"0a1b2c3d"));
  CHECK_NUM(L.Get_ErrNo(), 1);
  L.Get_SelectedDevName(&v);
  CHECK(v == NULL);
  L.GetDeviceReady();
  CHECK_NUM(L.Get_ErrNo(), 132);

  L.SelectDevice(T(u"0A1B2C3D"));
  CHECK_NUM(L.Get_ErrNo(), 0);
  /* A second _Init keeps the registry and its selection. */
  L.Init();
  L.Get_SelectedDevSerial(&v);
  CHECK_TEXT(v, u"10.27.44.61");
  L.SysFreeString(v);
}

static void identity(void) {
  BSTR v = NULL;
  L.SelectDevice(T(u"1122334455667788"));
  L.GetSerial(&v);
  CHECK_TEXT(v, u"17.34.51.68.85.102.119.136");
  CHECK_NUM(L.Get_ErrNo(), 0);
  L.GetBriefSerial(&v);
  CHECK_TEXT(v, u"85.102.119.136");
  L.GetVersion(&v);
  CHECK_TEXT(v, u"15.1");
  CHECK_NUM(L.GetMemorySize(), 4096);

  L.SelectDevice(T(u"0A1B2C3D"));
  L.GetVersion(&v);
  CHECK_TEXT(v, u"9.2");
  CHECK_NUM(L.GetMemorySize(), 400);
  CHECK_NUM(L.Get_ErrNo(), 0);
  L.GetMemorySizeEx(&v);
  CHECK_TEXT(v, u"400 Bytes (Ansi only)");
  L.GetDeviceReady();
  CHECK_NUM(L.Get_ErrNo(), 0);
  L.GetDeviceStatus();
  CHECK_NUM(L.Get_ErrNo(), 0);

  L.GetPid(&v, T(kVid), T(kZeroPwd));
  CHECK_NUM(L.Get_ErrNo(), 0);
  CHECK_TEXT(v, u"0.0.0.0");
  /* A refused call still answers "0.0.0.0", with the key's status. */
  L.GetPid(&v, T(u"1.1.1.1"), T(kZeroPwd));
  CHECK_NUM(L.Get_ErrNo(), 12);
  CHECK_TEXT(v, u"0.0.0.0");
  L.SysFreeString(v);
}

static void data_memory(void) {
  BSTR v = NULL;
  BSTR vid = T(kVid), pwd = T(kZeroPwd);
  L.SelectDevice(T(u"0A1B2C3D"));

  L.SetDataBlockStr(vid, pwd, 0, 4, T(u"AB"), T(u"*"));
  CHECK_NUM(L.Get_ErrNo(), 0);
  L.GetDataBlockStr(&v, vid, pwd, 0, 4);
  CHECK_TEXT(v, u"AB**");
  L.SetDataBlockStr(vid, pwd, 0, 4, T(u"CD"), NULL); /* no defChar: spaces */
  L.GetDataBlockStr(&v, vid, pwd, 0, 4);
  CHECK_TEXT(v, u"CD  ");

  /* Seventeen characters take two reads and come back whole. */
  L.SetDataBlockStr(vid, pwd, 100, 17, T(u"0123456789ABCDEFG"), NULL);
  L.GetDataBlockStr(&v, vid, pwd, 100, 17);
  CHECK_TEXT(v, u"0123456789ABCDEFG");

  L.SetDataHexBlock(vid, pwd, 20, 4, T(u"0a0B"));
  CHECK_NUM(L.Get_ErrNo(), 0);
  L.GetDataHexBlock(&v, vid, pwd, 20, 4);
  CHECK_TEXT(v, u"0A0B0000");
  L.SetDataHexBlock(vid, pwd, 20, 2, T(u"0A-0B"));
  CHECK_NUM(L.Get_ErrNo(), 2);
  L.GetDataHexBlock(&v, vid, pwd, 20, 2);
  CHECK_TEXT(v, u"0A0B"); /* nothing was written */

  /* Bytes and characters: 0xE9 reads as U+00E9, U+06A9 stores its low byte. */
  L.SetDataByte(vid, pwd, 30, 0xE9);
  CHECK_NUM(L.GetDataByte(vid, pwd, 30), 0xE9);
  L.GetDataChar(&v, vid, pwd, 30);
  CHECK_TEXT(v, u"\u00E9");
  L.SetDataChar(vid, pwd, 31, T(u"\u06A9"));
  CHECK_NUM(L.GetDataByte(vid, pwd, 31), 0xA9);
  L.SetDataChar(vid, pwd, 31, NULL);
  CHECK_NUM(L.Get_ErrNo(), 16);
  CHECK_NUM(L.GetDataByte(vid, pwd, 31), 0xA9);

  /* Numbers use only their low bits. */
  L.SetDataByte(vid, pwd, 0x10000 + 32, 0x1FF);
  CHECK_NUM(L.Get_ErrNo(), 0);
  CHECK_NUM(L.GetDataByte(vid, pwd, 32), 0xFF);

  /* A refused read leaves the caller's text as it was. */
  BSTR old = v;
  L.GetDataBlockStr(&v, vid, T(kWrongPwd), 0, 4);
  CHECK_NUM(L.Get_ErrNo(), 12);
  CHECK(v == old);
  L.GetDataHexBlock(&v, vid, pwd, 398, 4); /* past the end of 400 bytes */
  CHECK_NUM(L.Get_ErrNo(), 4);
  CHECK(v == old);
  L.SysFreeString(v);
}

static void cipher(void) {
  BSTR v = NULL;
  BSTR vid = T(kVid), pwd = T(kZeroPwd);
  BSTR plain = T(u"0.17.34.51.68.85.102.119.136.153.170.187.204.221.238.255");
  L.SelectDevice(T(u"1122334455667788"));

  /* The key holds an AES key 00 01 .. 0F (keys.json): the known answer of
     AES-128 for 00 11 .. FF is 69 C4 E0 D8 6A 7B 04 30 D8 CD B7 80 70 B4 C5 5A. */
  L.GetEncryption(&v, vid, pwd, plain, 1);
  CHECK_NUM(L.Get_ErrNo(), 0);
  CHECK_TEXT(v, u"105.196.224.216.106.123.4.48.216.205.183.128.112.180.197.90");
  BSTR once = v;
  v = NULL;
  L.GetDecryption(&v, vid, pwd, once, 1);
  CHECK_TEXT(v, u"0.17.34.51.68.85.102.119.136.153.170.187.204.221.238.255");

  /* Two passes equal encrypting the first answer again. */
  BSTR twice = NULL, again = NULL;
  L.GetEncryption(&twice, vid, pwd, plain, 2);
  L.GetEncryption(&again, vid, pwd, once, 1);
  CHECK(L.SysStringLen(twice) > 0);
  CHECK(L.SysStringLen(twice) == L.SysStringLen(again) &&
        memcmp(twice, again, 2 * L.SysStringLen(twice)) == 0);
  L.GetDecryption(&twice, vid, pwd, twice, 2);
  CHECK_TEXT(twice, u"0.17.34.51.68.85.102.119.136.153.170.187.204.221.238.255");

  /* No pass: the block as given, in dotted decimal. */
  L.GetEncryption(&v, vid, pwd, T(u"1.2.3"), 0);
  CHECK_NUM(L.Get_ErrNo(), 0);
  CHECK_TEXT(v, u"1.2.3.0.0.0.0.0.0.0.0.0.0.0.0.0");

  /* A key without an AES key refuses, and the result stays. */
  L.SelectDevice(T(u"0A1B2C3D"));
  BSTR old = v;
  L.GetEncryption(&v, vid, pwd, plain, 1);
  CHECK_NUM(L.Get_ErrNo(), 51);
  CHECK(v == old);

  L.SysFreeString(v);
  L.SysFreeString(once);
  L.SysFreeString(twice);
  L.SysFreeString(again);
}

static void secret(void) {
  L.SelectDevice(T(u"0A1B2C3D"));
  L.SetSecret(T(u"0.0.0.0"), T(u"1.2.3.4"));
  CHECK_NUM(L.Get_ErrNo(), 0);
  L.SetSecret(T(u"0.0.0.0"), T(u"5.6.7.8"));
  CHECK_NUM(L.Get_ErrNo(), 18);
  L.ClearSecret(T(u"1.2.3.4"));
  CHECK_NUM(L.Get_ErrNo(), 0);
  L.ClearSecret(T(u"1.2.3.4")); /* now it is 0.0.0.0 */
  CHECK_NUM(L.Get_ErrNo(), 18);
}

static void error_texts(void) {
  BSTR v = L.SysAllocString(u"old");
  L.SelectDevice(T(u"0A1B2C3D"));
  L.GetDataByte(T(kVid), T(kWrongPwd), 0);
  CHECK_NUM(L.Get_ErrNo(), 12);
  L.Get_ErrDescr(&v);
  CHECK_TEXT(v, u"Invalid VID or Password");
  L.Get_ErrDescrFA(&v);
  CHECK_TEXT(v, u"كد مشتري يا رمز عبور صحيح نيست");
  CHECK_NUM(L.Get_ErrNo(), 12);
  L.SysFreeString(v);
}

/* Last, as it changes the key for good: four wrong passwords disable it. */
static void lock_out(void) {
  L.SelectDevice(T(u"0A1B2C3D"));
  for (int i = 0; i < 4; ++i) L.GetDataByte(T(kVid), T(kWrongPwd), 0);
  L.GetDeviceStatus();
  CHECK_NUM(L.Get_ErrNo(), 13);
  /* Even the right password is refused now. */
  L.GetDataByte(T(kVid), T(kZeroPwd), 0);
  CHECK_NUM(L.Get_ErrNo(), 13);
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s LIBRARY\n", argv[0]);
    return 2;
  }
  if (!getenv("DEDI_EMULATOR") || !library_load(&L, argv[1])) return 2;

  L.Init();
  enumeration();
  selection();
  identity();
  data_memory();
  cipher();
  secret();
  error_texts();
  lock_out();
  free_made();
  L.Finalize();
  library_unload(&L);
  return check_summary("lib_keys_test");
}

// SPDX-License-Identifier: Apache-2.0
// The automation server of this program's bitness (XTarskHIDLock64.dll or
// XTarskHIDLock.dll) as its clients see it, under Wine after regsvr32: the registered keys, the type library (identifiers, member
// order, DISPIDs, optional parameters and defaults), calls through the
// virtual table and through IDispatch, IObjectSafety, ISupportErrorInfo, and
// when the DLL may unload. Run as
//   com_client_test registered   DLL_PATH
//   com_client_test unregistered DLL_PATH   (after regsvr32 /u)
//   com_client_test typelib32 DLL_PATH      (the 32-bit build's type library)
#include <windows.h>
#include <objsafe.h>
#include <ocidl.h>
#include <oleauto.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "XTarskHIDLock_h.h"
#include "checks.h"
#include "com_test_support.h"
#include "member_guard.h"

using Microsoft::WRL::ComPtr;
using namespace dedi::wintest;

namespace {

// What tells the two builds apart.
struct TypeLibraryIdentity {
  // The type library's identifier; it names the TypeLib registry key and is what LoadRegTypeLib
  // looks up.
  GUID libid;
  // The dual interface's identifier; error objects and the object safety calls use it as well.
  GUID iid;
  // The class identifier used for every CoCreateInstance and for the CLSID registry key.
  GUID clsid;
  // The name GetDocumentation(-1) must report for the library.
  const char16_t* name;
  // Must resolve to clsid through CLSIDFromProgID, and is the source an error object names.
  const wchar_t* prog_id;
  // Compared with the syskind in the library's attributes.
  SYSKIND syskind;
  const wchar_t* platform;  // the type library's registry key
};

// The 64-bit build's identities. The 32-bit set below differs in every GUID and name.
const TypeLibraryIdentity kBuild64 = {{0x10C42C51, 0xF2B5, 0x4186, {0x93, 0xE2, 0x96, 0xA6, 0x57, 0x08, 0x6B, 0xA1}},
                                      {0xCBBDB35F, 0xFD4A, 0x49AB, {0xB0, 0xEC, 0xB6, 0xFA, 0x0F, 0xF5, 0x25, 0x3D}},
                                      {0x403D6D15, 0x9136, 0x4211, {0xA4, 0x5F, 0x78, 0xB9, 0x70, 0x49, 0xC6, 0x0A}},
                                      u"TarskMelgor64",
                                      L"TarskMelgor64.clsHIDLock",
                                      SYS_WIN64,
                                      L"win64"};
const TypeLibraryIdentity kBuild32 = {{0x91666D11, 0x4A16, 0x405C, {0x9C, 0xAF, 0xF3, 0x42, 0xAE, 0x5E, 0x53, 0x34}},
                                      {0xB28599EC, 0x8028, 0x43FC, {0xAC, 0x5F, 0xEC, 0xA7, 0x1A, 0x56, 0xE6, 0xD5}},
                                      {0xAACC06DB, 0x83A8, 0x43FC, {0x8E, 0xBB, 0xDD, 0x7B, 0x2A, 0xA9, 0x57, 0xE5}},
                                      u"TarskMelgor",
                                      L"TarskMelgor.clsHIDLock",
                                      SYS_WIN32,
                                      L"win32"};

// The build this program loads: the one of its own bitness.
const TypeLibraryIdentity& kThisBuild = sizeof(void*) == 8 ? kBuild64 : kBuild32;
// These aliases follow kThisBuild, so every registration and creation check targets the build of
// this process's bitness. Only TypeLibraryOf32BitBuild names kBuild32 directly.
const GUID& kLibId = kThisBuild.libid;
const GUID& kIid = kThisBuild.iid;
const GUID& kClsid = kThisBuild.clsid;
const wchar_t* const kProgId = kThisBuild.prog_id;

// ---- registration ---------------------------------------------------------------

// The DLL's path as registration writes it: its short form when it holds a blank.
std::wstring RegisteredForm(const std::wstring& dll_path) {
  // A path without blanks is expected to be registered unchanged.
  if (dll_path.find(L' ') == std::wstring::npos) return dll_path;
  wchar_t short_path[MAX_PATH];
  const DWORD length = GetShortPathNameW(dll_path.c_str(), short_path, MAX_PATH);
  // Keeps the long path when GetShortPathNameW fails (it returns 0) or when the buffer is too
  // small (it returns MAX_PATH or more, the size it would need).
  return length > 0 && length < MAX_PATH ? std::wstring(short_path, length) : dll_path;
}

void RegistryKeysAreWritten(const std::wstring& dll_path) {
  const std::wstring clsid_key = L"CLSID\\" + GuidText(kClsid);
  // A null value name reads the key's default value.
  CHECK(ReadClassesValue(clsid_key, nullptr).found);
  const std::wstring registered = ReadClassesValue(clsid_key + L"\\InprocServer32", nullptr).value;
  CHECK_EQ(U16(registered), U16(RegisteredForm(dll_path)));
  // With a blank in the path, the registered value must contain none, which proves the short form
  // was really written.
  if (dll_path.find(L' ') != std::wstring::npos) CHECK(registered.find(L' ') == std::wstring::npos);
  CHECK_EQ(U16(ReadClassesValue(clsid_key + L"\\InprocServer32", L"ThreadingModel").value), std::u16string(u"Both"));
  CHECK_EQ(U16(ReadClassesValue(clsid_key + L"\\ProgID", nullptr).value), U16(kProgId));
  // The class version matches the type library's 9.8 checked below.
  CHECK_EQ(U16(ReadClassesValue(clsid_key + L"\\Version", nullptr).value), std::u16string(u"9.8"));
  CHECK_EQ(U16(ReadClassesValue(clsid_key + L"\\TypeLib", nullptr).value), U16(GuidText(kLibId)));
  CHECK(ReadClassesValue(kProgId, nullptr).found);
  CHECK_EQ(U16(ReadClassesValue(std::wstring(kProgId) + L"\\Clsid", nullptr).value), U16(GuidText(kClsid)));
  // "409" is the locale 0x409 in hexadecimal, the same lcid the library attributes must carry.
  CHECK(ClassesKeyExists(L"TypeLib\\" + GuidText(kLibId) + L"\\9.8\\409\\" + kThisBuild.platform));
  CHECK(ClassesKeyExists(L"Interface\\" + GuidText(kIid)));

  CLSID from_prog_id{};
  // The ProgID must also resolve through the COM lookup, not only exist as raw keys.
  CHECK_EQ(CLSIDFromProgID(kProgId, &from_prog_id), S_OK);
  CHECK(IsEqualCLSID(from_prog_id, kClsid));
}

// Used after unregistration: the three top-level keys must be gone, and the class must be refused.
void RegistryKeysAreRemoved() {
  CHECK(!ClassesKeyExists(L"CLSID\\" + GuidText(kClsid)));
  CHECK(!ClassesKeyExists(kProgId));
  CHECK(!ClassesKeyExists(L"TypeLib\\" + GuidText(kLibId)));
  CLSID from_prog_id{};
  CHECK(FAILED(CLSIDFromProgID(kProgId, &from_prog_id)));
  ComPtr<IDispatch> object;
  // Creation must fail specifically with REGDB_E_CLASSNOTREG, not with any failure.
  CHECK_EQ(CoCreateInstance(kClsid, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&object)), REGDB_E_CLASSNOTREG);
}

// ---- type library -----------------------------------------------------------------

// One member of _clsHIDLock: parameters as "name:type[=default]", with the
// types s/l/b (string, long, byte in) and S/L/B (the [out, retval] value).
struct Member {
  const wchar_t* name;
  // The DISPID that both GetIDsOfNames and the type library must report.
  DISPID id;
  // INVOKE_FUNC for methods and INVOKE_PROPERTYGET for the read-only properties.
  INVOKEKIND kind;
  // One description per parameter, in declaration order, including the [out, retval] value.
  std::vector<const char*> params;
};

// The list is in virtual-table order, and TypeLibraryDescribesTheClass compares it index by index.
// The 36 methods take DISPIDs 301 to 336, and the nine properties 201 to 209 follow them.
const std::vector<Member>& ExpectedMembers() {
  static const std::vector<Member> members = {
      {L"Init", 301, INVOKE_FUNC, {}},
      {L"GetFirstDevice", 302, INVOKE_FUNC, {}},
      {L"GetNextDevice", 303, INVOKE_FUNC, {}},
      {L"GetDeviceCount", 304, INVOKE_FUNC, {"Value:L"}},
      {L"SelectDevice", 305, INVOKE_FUNC, {"SerialNo:s"}},
      {L"GetDeviceReady", 306, INVOKE_FUNC, {}},
      {L"GetDeviceStatus", 307, INVOKE_FUNC, {}},
      {L"GetSerial", 308, INVOKE_FUNC, {"Value:S"}},
      {L"GetBriefSerial", 309, INVOKE_FUNC, {"Value:S"}},
      {L"GetVersion", 310, INVOKE_FUNC, {"Value:S"}},
      {L"GetMemorySize", 311, INVOKE_FUNC, {"Value:L"}},
      {L"GetMemorySizeEx", 312, INVOKE_FUNC, {"Value:S"}},
      {L"GetDataBlockStr", 313, INVOKE_FUNC, {"sVID:s", "sPWD:s", "Start:l", "DataLen:l", "Value:S"}},
      {L"SetDataBlockStr",
       314,
       INVOKE_FUNC,
       {"sVID:s", "sPWD:s", "Start:l", "DataLen:l", "DataBlockStr:s", "defChar:s= "}},
      {L"GetDataChar", 315, INVOKE_FUNC, {"sVID:s", "sPWD:s", "Index:l", "Value:S"}},
      {L"SetDataChar", 316, INVOKE_FUNC, {"sVID:s", "sPWD:s", "Index:l", "DataChar:s"}},
      {L"GetDataByte", 317, INVOKE_FUNC, {"sVID:s", "sPWD:s", "Address:l", "Value:B"}},
      {L"SetDataByte", 318, INVOKE_FUNC, {"sVID:s", "sPWD:s", "Address:l", "DataByte:b"}},
      {L"GetDataHEXBlock", 319, INVOKE_FUNC, {"sVID:s", "sPWD:s", "Start:l", "DataLen:l", "Value:S"}},
      {L"SetDataHEXBlock", 320, INVOKE_FUNC, {"sVID:s", "sPWD:s", "Start:l", "DataLen:l", "DataHEXBlock:s"}},
      {L"GetDecryption", 321, INVOKE_FUNC, {"sVID:s", "sPWD:s", "sCData:s", "Repetition:l", "Value:S"}},
      {L"GetEncryption", 322, INVOKE_FUNC, {"sVID:s", "sPWD:s", "sPData:s", "Repetition:l", "Value:S"}},
      {L"GetPID", 323, INVOKE_FUNC, {"sVID:s", "sPWD:s", "Value:S"}},
      {L"Reserved324", 324, INVOKE_FUNC, {}},
      {L"Reserved325", 325, INVOKE_FUNC, {}},
      {L"Reserved326", 326, INVOKE_FUNC, {}},
      {L"Reserved327", 327, INVOKE_FUNC, {}},
      {L"SetSecret", 328, INVOKE_FUNC, {"CurrKey:s", "NewKey:s"}},
      {L"ClearSecret", 329, INVOKE_FUNC, {"CurrKey:s"}},
      {L"ConvStringToDelimiteredString", 330, INVOKE_FUNC, {"strCnv:s", "ALen:l=16", "DSep:s=.", "Value:S"}},
      {L"ConvDelimiteredStringToString", 331, INVOKE_FUNC, {"strDCnv:s", "ALen:l=16", "DSep:s=.", "Value:S"}},
      {L"ConvStringToHEXString", 332, INVOKE_FUNC, {"strCnv:s", "ALen:l=16", "HSep:s= ", "Value:S"}},
      {L"ConvHEXStringToString", 333, INVOKE_FUNC, {"strHCnv:s", "ALen:l=16", "Value:S"}},
      {L"ConvDelimiteredStringToHEXString",
       334,
       INVOKE_FUNC,
       {"strDCnv:s", "ALen:l=16", "DSep:s=.", "HSep:s= ", "Value:S"}},
      {L"ConvHEXStringToDelimiteredString", 335, INVOKE_FUNC, {"strHCnv:s", "ALen:l=16", "DSep:s=.", "Value:S"}},
      {L"Finalize", 336, INVOKE_FUNC, {}},
      {L"ErrNo", 201, INVOKE_PROPERTYGET, {"Value:L"}},
      {L"ErrDescr", 202, INVOKE_PROPERTYGET, {"Value:S"}},
      {L"ErrDescrFA", 203, INVOKE_PROPERTYGET, {"Value:S"}},
      {L"DeviceName", 204, INVOKE_PROPERTYGET, {"Value:S"}},
      {L"DeviceVer", 205, INVOKE_PROPERTYGET, {"Value:S"}},
      {L"DeviceSerial", 206, INVOKE_PROPERTYGET, {"Value:S"}},
      {L"SelectedName", 207, INVOKE_PROPERTYGET, {"Value:S"}},
      {L"SelectedVer", 208, INVOKE_PROPERTYGET, {"Value:S"}},
      {L"SelectedSerial", 209, INVOKE_PROPERTYGET, {"Value:S"}},
  };
  return members;
}

// Widens each byte to one char16_t, which matches the ASCII texts in Member.
std::u16string Narrow16(const char* text, std::size_t length) { return std::u16string(text, text + length); }

// GetNames yields the member name at index 0 and the parameter names after it. An index past the
// count gives an empty text, and every returned BSTR is freed.
std::u16string Name(ITypeInfo* info, MEMBERID id, UINT index) {
  BSTR names[16] = {};
  UINT count = 0;
  info->GetNames(id, names, 16, &count);
  std::u16string name = index < count ? Bstr16(names[index]) : u"";
  for (UINT i = 0; i < count; ++i) SysFreeString(names[i]);
  return name;
}

void CheckParameter(ITypeInfo* info, const FUNCDESC& f, SHORT index, const char* described) {
  const char* colon = std::strchr(described, ':');
  // The index is shifted by one because entry 0 of GetNames is the member name.
  CHECK_EQ(Name(info, f.memid, static_cast<UINT>(index + 1)),
           Narrow16(described, static_cast<std::size_t>(colon - described)));
  const char type = colon[1];
  const ELEMDESC& e = f.lprgelemdescParam[index];
  const USHORT flags = e.paramdesc.wParamFlags;
  // An upper-case type is the [out, retval] value. It must be described as a pointer to the base
  // type, carrying both the out and the retval flags.
  const bool out = type == 'S' || type == 'L' || type == 'B';
  // For example, 'l' and 'L' both give VT_I4, and 'b' and 'B' give VT_UI1.
  const VARTYPE base = (type == 's' || type == 'S') ? VT_BSTR : (type == 'l' || type == 'L') ? VT_I4 : VT_UI1;
  if (out) {
    CHECK_EQ(e.tdesc.vt, VT_PTR);
    if (e.tdesc.vt == VT_PTR) CHECK_EQ(e.tdesc.lptdesc->vt, base);
    CHECK_EQ(flags & (PARAMFLAG_FOUT | PARAMFLAG_FRETVAL), PARAMFLAG_FOUT | PARAMFLAG_FRETVAL);
  } else {
    CHECK_EQ(e.tdesc.vt, base);
    CHECK(flags & PARAMFLAG_FIN);
  }
  // The default is whatever follows the "="; "defChar:s= " gives a single blank and "ALen:l=16"
  // gives 16.
  const char* equals = std::strchr(described, '=');
  if (!equals) {
    // A parameter listed without a default must not be optional.
    if (flags & PARAMFLAG_FOPT) Fail(__FILE__, __LINE__, "unexpected optional parameter " + std::string(described));
    return;
  }
  CHECK_EQ(flags & (PARAMFLAG_FOPT | PARAMFLAG_FHASDEFAULT), PARAMFLAG_FOPT | PARAMFLAG_FHASDEFAULT);
  // Without the default-value record there is nothing to compare; the flag check just above has
  // already reported that case.
  if (!(flags & PARAMFLAG_FHASDEFAULT) || !e.paramdesc.pparamdescex) return;
  const VARIANT& value = e.paramdesc.pparamdescex->varDefaultValue;
  if (base == VT_BSTR) {
    CHECK_EQ(V_VT(&value), VT_BSTR);
    if (V_VT(&value) == VT_BSTR) CHECK_EQ(Bstr16(V_BSTR(&value)), Narrow16(equals + 1, std::strlen(equals + 1)));
  } else {
    VARIANT number;
    VariantInit(&number);
    // Numeric defaults are converted to VT_I4 before comparing, so a default stored in a narrower
    // integer type still matches.
    CHECK_EQ(VariantChangeType(&number, const_cast<VARIANT*>(&value), 0, VT_I4), S_OK);
    CHECK_EQ(V_I4(&number), std::atol(equals + 1));
  }
}

// The interface derives from IDispatch as the standard OLE automation
// library (stdole2) describes it: the type library's one import.
void CheckDerivesFromStandardIDispatch(ITypeInfo* vtable) {
  const GUID stdole = {0x00020430, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
  HREFTYPE base_ref = 0;
  ComPtr<ITypeInfo> base;
  // Implemented type 0 of the virtual-table interface is its base interface.
  CHECK_EQ(vtable->GetRefTypeOfImplType(0, &base_ref), S_OK);
  CHECK_EQ(vtable->GetRefTypeInfo(base_ref, &base), S_OK);
  if (!base) return;
  TYPEATTR* attributes = nullptr;
  base->GetTypeAttr(&attributes);
  // The base must be IDispatch itself.
  CHECK(IsEqualGUID(attributes->guid, IID_IDispatch));
  base->ReleaseTypeAttr(attributes);
  ComPtr<ITypeLib> imported;
  UINT index = 0;
  CHECK_EQ(base->GetContainingTypeLib(&imported, &index), S_OK);
  if (!imported) return;
  TLIBATTR* library = nullptr;
  imported->GetLibAttr(&library);
  // The library holding that base must be the expected import, not a copy inside this type
  // library.
  CHECK(IsEqualGUID(library->guid, stdole));
  imported->ReleaseTLibAttr(library);
}

// Shared by the registered and the resource-loaded paths. Each early return after a failed lookup
// skips checks that would otherwise read a null type info.
void TypeLibraryDescribesTheClass(ITypeLib* library, const TypeLibraryIdentity& build) {
  TLIBATTR* attributes = nullptr;
  library->GetLibAttr(&attributes);
  CHECK_EQ(attributes->wMajorVerNum, 9);
  CHECK_EQ(attributes->wMinorVerNum, 8);
  CHECK_EQ(attributes->lcid, 0x409ul);
  CHECK(IsEqualGUID(attributes->guid, build.libid));
  CHECK_EQ(attributes->syskind, build.syskind);
  // No flags of its own; the loader marks every library it read from a file.
  CHECK_EQ(attributes->wLibFlags & ~LIBFLAG_FHASDISKIMAGE, 0);
  library->ReleaseTLibAttr(attributes);
  BSTR name = nullptr;
  library->GetDocumentation(-1, &name, nullptr, nullptr, nullptr);
  CHECK_EQ(Bstr16(name), std::u16string(build.name));
  SysFreeString(name);
  // Exactly two type infos: the coclass and the dispatch interface.
  CHECK_EQ(library->GetTypeInfoCount(), 2u);

  ComPtr<ITypeInfo> coclass;
  CHECK_EQ(library->GetTypeInfoOfGuid(build.clsid, &coclass), S_OK);
  if (!coclass) return;
  TYPEATTR* c = nullptr;
  coclass->GetTypeAttr(&c);
  CHECK_EQ(c->typekind, TKIND_COCLASS);
  // The coclass must be marked creatable, and its single implemented interface must be the default
  // one.
  CHECK(c->wTypeFlags & TYPEFLAG_FCANCREATE);
  CHECK_EQ(c->cImplTypes, 1);
  CHECK_EQ(c->wMajorVerNum, 9);
  CHECK_EQ(c->wMinorVerNum, 8);
  coclass->ReleaseTypeAttr(c);
  INT impl_flags = 0;
  coclass->GetImplTypeFlags(0, &impl_flags);
  CHECK(impl_flags & IMPLTYPEFLAG_FDEFAULT);

  ComPtr<ITypeInfo> dispatch;
  CHECK_EQ(library->GetTypeInfoOfGuid(build.iid, &dispatch), S_OK);
  if (!dispatch) return;
  TYPEATTR* d = nullptr;
  dispatch->GetTypeAttr(&d);
  CHECK_EQ(d->typekind, TKIND_DISPATCH);
  // Both flags must be set; any other bits are ignored.
  CHECK_EQ(d->wTypeFlags & (TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE), TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE);
  CHECK_EQ(d->wMajorVerNum, 9);
  CHECK_EQ(d->wMinorVerNum, 8);
  dispatch->ReleaseTypeAttr(d);

  // The dual interface's virtual-table side: order, slots and parameters.
  HREFTYPE vtable_ref = 0;
  // Index -1 (all bits set) names a dual interface's virtual-table side.
  CHECK_EQ(dispatch->GetRefTypeOfImplType(0xFFFFFFFFu, &vtable_ref), S_OK);
  ComPtr<ITypeInfo> vtable;
  CHECK_EQ(dispatch->GetRefTypeInfo(vtable_ref, &vtable), S_OK);
  if (!vtable) return;
  TYPEATTR* v = nullptr;
  vtable->GetTypeAttr(&v);
  CHECK_EQ(v->typekind, TKIND_INTERFACE);
  CHECK_EQ(v->wTypeFlags & (TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE),
           TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE);
  CHECK(IsEqualGUID(v->guid, build.iid));
  CheckDerivesFromStandardIDispatch(vtable.Get());
  const auto& expected = ExpectedMembers();
  // The counts are compared first, and the loop then runs over the smaller count, so a mismatch
  // never reads past either list.
  CHECK_EQ(static_cast<std::size_t>(v->cFuncs), expected.size());
  const UINT count = std::min<UINT>(v->cFuncs, static_cast<UINT>(expected.size()));
  vtable->ReleaseTypeAttr(v);
  for (UINT i = 0; i < count; ++i) {
    const Member& m = expected[i];
    FUNCDESC* f = nullptr;
    vtable->GetFuncDesc(i, &f);
    CHECK_EQ(Name(vtable.Get(), f->memid, 0), U16(m.name));
    CHECK_EQ(f->memid, m.id);
    CHECK_EQ(f->invkind, m.kind);
    // Slot 7 + i: after IUnknown's three and IDispatch's four. The loader
    // gives offsets in this process's pointer size, whatever the library's.
    CHECK_EQ(static_cast<std::size_t>(f->oVft), (7 + i) * sizeof(void*));
    CHECK_EQ(static_cast<std::size_t>(f->cParams), m.params.size());
    const auto params = std::min<std::size_t>(static_cast<std::size_t>(f->cParams), m.params.size());
    for (std::size_t p = 0; p < params; ++p) CheckParameter(vtable.Get(), *f, static_cast<SHORT>(p), m.params[p]);
    vtable->ReleaseFuncDesc(f);
  }
}

void RegisteredTypeLibrary() {
  ComPtr<ITypeLib> library;
  // Only version 9.8 with locale 0x409, as registered, is accepted.
  CHECK_EQ(LoadRegTypeLib(kLibId, 9, 8, 0x409, &library), S_OK);
  if (library) TypeLibraryDescribesTheClass(library.Get(), kThisBuild);
}

// The 32-bit build's type library as data, read from the DLL's resources by
// a 64-bit process (all a machine without 32-bit code can check of it).
void TypeLibraryOf32BitBuild(const std::wstring& dll_path) {
  ComPtr<ITypeLib> library;
  // REGKIND_NONE loads the library without registering it, so nothing is written to the registry.
  CHECK_EQ(LoadTypeLibEx(dll_path.c_str(), REGKIND_NONE, &library), S_OK);
  if (library) TypeLibraryDescribesTheClass(library.Get(), kBuild32);
}

// ---- the object through its virtual table ------------------------------------------

ComPtr<_clsHIDLock> CreateObject() {
  ComPtr<_clsHIDLock> object;
  CHECK_EQ(CoCreateInstance(kClsid, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&object)), S_OK);
  return object;
}

LONG ErrNo(_clsHIDLock* object) {
  // Starts at -1, so a failed get_ErrNo still shows up in the value compared.
  LONG number = -1;
  CHECK_EQ(object->get_ErrNo(&number), S_OK);
  return number;
}

// The harness serves two virtual keys (run_wine_tests.sh): 0A1B2C3D
// ("Tarsk HID Dedi FULL", 0x8AC8, release 9.2) and 11223344AABBCCDD ("Tarsk
// HID Dedi with Data", 0x8ACA, release 15.1), vendor code 10.20.30.40, no
// passwords set (all-zero is the administrator's). This program writes
// addresses 0 to 63 of the first.
const Bstr kVid(L"10.20.30.40");
// Differs from kVid only in its last part; the device refuses it with error 12 below.
const Bstr kWrongVid(L"10.20.30.41");
const Bstr kPwd(L"0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0");

void WithoutRegistry() {
  ComPtr<_clsHIDLock> o = CreateObject();
  if (!o) return;
  Bstr text;
  // Conversions: no Init, no device, no error number.
  CHECK_EQ(o->ConvStringToHEXString(Bstr(L"AB").get(), 0, Bstr(L"-").get(), text.out()), S_OK);
  CHECK_EQ(text.text(), std::u16string(u"41-42"));
  // Each hexadecimal pair becomes one decimal part: 0A → 10, 1B → 27, 2C → 44, 3D → 61.
  CHECK_EQ(o->ConvHEXStringToDelimiteredString(Bstr(L"0A1B2C3D").get(), 4, Bstr(L".").get(), text.out()), S_OK);
  CHECK_EQ(text.text(), std::u16string(u"10.27.44.61"));
  // A conversion that leaves its result unchanged hands back NULL.
  CHECK_EQ(o->ConvHEXStringToDelimiteredString(Bstr(L"0A1B").get(), 5, Bstr(L".").get(), text.out()), S_OK);
  CHECK(text.is_null());
  // Conversions leave the error number at 0.
  CHECK_EQ(ErrNo(o.Get()), 0);

  // Before Init: no registry, no fault; error 1 and empty texts.
  LONG count = -1;
  CHECK_EQ(o->GetDeviceCount(&count), S_OK);
  CHECK_EQ(count, 0);
  // Before Init, device members report error 1 and return S_OK.
  CHECK_EQ(ErrNo(o.Get()), 1);
  CHECK_EQ(o->get_DeviceName(text.out()), S_OK);
  CHECK(text.is_null());
  CHECK_EQ(o->GetDataBlockStr(kVid.get(), kPwd.get(), 0, 4, text.out()), S_OK);
  CHECK(text.is_null());
  // A null output pointer is the only case here that returns a failing HRESULT.
  CHECK_EQ(o->GetSerial(nullptr), E_POINTER);  // the caller's fault, not the device's
  // Every ReservedNNN member answers E_NOTIMPL.
  CHECK_EQ(o->Reserved324(), E_NOTIMPL);
}

// Expects Init to have been called, with the harness's two keys available.
void ListingAndSelection(_clsHIDLock* o) {
  Bstr text;
  LONG count = -1;
  CHECK_EQ(o->GetDeviceCount(&count), S_OK);
  CHECK_EQ(count, 2);
  CHECK_EQ(o->GetFirstDevice(), S_OK);
  CHECK_EQ(ErrNo(o), 0);
  // Product id 0x8AC8 first, then 0x8ACA.
  CHECK_EQ(o->get_DeviceSerial(text.out()), S_OK);
  CHECK_EQ(text.text(), std::u16string(u"10.27.44.61"));
  CHECK_EQ(o->get_DeviceName(text.out()), S_OK);
  CHECK_EQ(text.text(), std::u16string(u"Tarsk HID Dedi FULL"));
  CHECK_EQ(o->get_DeviceVer(text.out()), S_OK);
  CHECK_EQ(text.text(), std::u16string(u"9.2F"));
  CHECK_EQ(o->GetNextDevice(), S_OK);
  CHECK_EQ(o->get_DeviceVer(text.out()), S_OK);
  CHECK_EQ(text.text(), std::u16string(u"15.1DP"));
  // Stepping past the last device still returns S_OK, but sets error 1 and empties the device
  // properties.
  CHECK_EQ(o->GetNextDevice(), S_OK);
  CHECK_EQ(ErrNo(o), 1);
  CHECK_EQ(o->get_DeviceName(text.out()), S_OK);
  CHECK(text.is_null());

  // Nothing selected yet: the device members' gate.
  CHECK_EQ(o->GetDataBlockStr(kVid.get(), kPwd.get(), 0, 16, text.out()), S_OK);
  // With no selection, every device member stops at error 132 and returns a null text.
  CHECK_EQ(ErrNo(o), 132);
  CHECK(text.is_null());
  unsigned char byte = 0;
  CHECK_EQ(o->GetDataByte(kVid.get(), kPwd.get(), 0, &byte), S_OK);
  // A failed byte read hands back 255.
  CHECK_EQ(byte, 255);
  CHECK_EQ(o->get_ErrDescr(text.out()), S_OK);
  CHECK_EQ(text.text(), std::u16string(u"No device was selected"));

  CHECK_EQ(o->SelectDevice(Bstr(L"99.99.99.99").get()), S_OK);
  CHECK_EQ(ErrNo(o), 1);
  CHECK_EQ(o->get_ErrDescr(text.out()), S_OK);
  CHECK_EQ(text.text(), std::u16string(u"Device not found"));
  CHECK_EQ(o->SelectDevice(Bstr(L"0a1b2c3d").get()), S_OK);  // case matters
  CHECK_EQ(ErrNo(o), 1);
  // The dotted serial that GetFirstDevice reported selects the first key.
  CHECK_EQ(o->SelectDevice(Bstr(L"10.27.44.61").get()), S_OK);
  CHECK_EQ(ErrNo(o), 0);
  CHECK_EQ(o->get_SelectedSerial(text.out()), S_OK);
  CHECK_EQ(text.text(), std::u16string(u"10.27.44.61"));
  CHECK_EQ(o->get_SelectedName(text.out()), S_OK);
  CHECK_EQ(text.text(), std::u16string(u"Tarsk HID Dedi FULL"));
  CHECK_EQ(o->get_SelectedVer(text.out()), S_OK);
  CHECK_EQ(text.text(), std::u16string(u"9.2F"));
}

// Runs on the key ListingAndSelection left selected.
void DeviceMembers(_clsHIDLock* o) {
  Bstr text;
  LONG number = -1;
  CHECK_EQ(o->GetDeviceReady(), S_OK);
  CHECK_EQ(ErrNo(o), 0);
  CHECK_EQ(o->GetDeviceStatus(), S_OK);
  CHECK_EQ(ErrNo(o), 0);
  CHECK_EQ(o->GetMemorySize(&number), S_OK);
  // The first key has 400 bytes; the read at 398 below runs past them.
  CHECK_EQ(number, 400);
  CHECK_EQ(o->GetMemorySizeEx(text.out()), S_OK);
  CHECK_EQ(text.text(), std::u16string(u"400 Bytes (Ansi only)"));
  CHECK_EQ(o->GetSerial(text.out()), S_OK);
  CHECK_EQ(text.text(), std::u16string(u"10.27.44.61"));
  CHECK_EQ(o->GetBriefSerial(text.out()), S_OK);
  // For a four-byte serial the brief and the full forms are the same; they differ for the
  // eight-byte key below.
  CHECK_EQ(text.text(), std::u16string(u"10.27.44.61"));
  CHECK_EQ(o->GetVersion(text.out()), S_OK);
  CHECK_EQ(text.text(), std::u16string(u"9.2"));
  CHECK_EQ(o->GetPID(kVid.get(), kPwd.get(), text.out()), S_OK);
  CHECK_EQ(text.text(), std::u16string(u"0.0.0.0"));
  CHECK_EQ(ErrNo(o), 0);

  // Data memory in its three text forms and as bytes.
  CHECK_EQ(o->SetDataBlockStr(kVid.get(), kPwd.get(), 0, 12, Bstr(L"Hello").get(), Bstr(L"*").get()), S_OK);
  CHECK_EQ(ErrNo(o), 0);
  CHECK_EQ(o->GetDataBlockStr(kVid.get(), kPwd.get(), 0, 12, text.out()), S_OK);
  CHECK_EQ(text.text(), std::u16string(u"Hello*******"));
  // Four bytes at addresses 16 to 19, written and read back as hexadecimal text without
  // separators.
  CHECK_EQ(o->SetDataHEXBlock(kVid.get(), kPwd.get(), 16, 4, Bstr(L"00FF7F80").get()), S_OK);
  CHECK_EQ(o->GetDataHEXBlock(kVid.get(), kPwd.get(), 16, 4, text.out()), S_OK);
  CHECK_EQ(text.text(), std::u16string(u"00FF7F80"));
  // Address 20 is just past the hex block, so the two writes do not overlap.
  CHECK_EQ(o->SetDataByte(kVid.get(), kPwd.get(), 20, 0xA5), S_OK);
  unsigned char byte = 0;
  CHECK_EQ(o->GetDataByte(kVid.get(), kPwd.get(), 20, &byte), S_OK);
  CHECK_EQ(byte, 0xA5);
  CHECK_EQ(o->SetDataChar(kVid.get(), kPwd.get(), 21, Bstr(L"Z").get()), S_OK);
  CHECK_EQ(o->GetDataChar(kVid.get(), kPwd.get(), 21, text.out()), S_OK);
  CHECK_EQ(text.text(), std::u16string(u"Z"));
  // Longs arrive whole; the core takes their low 16 bits (65536 + 20 is 20).
  CHECK_EQ(o->GetDataByte(kVid.get(), kPwd.get(), 65536 + 20, &byte), S_OK);
  CHECK_EQ(byte, 0xA5);

  // Device errors are numbers, never HRESULTs.
  CHECK_EQ(o->GetDataBlockStr(kWrongVid.get(), kPwd.get(), 0, 4, text.out()), S_OK);
  // A wrong vendor code gives error 12 and a null text, but still S_OK.
  CHECK_EQ(ErrNo(o), 12);
  CHECK(text.is_null());
  // 398 + 4 = 402 exceeds the 400 bytes, which gives error 4.
  CHECK_EQ(o->GetDataBlockStr(kVid.get(), kPwd.get(), 398, 4, text.out()), S_OK);
  CHECK_EQ(ErrNo(o), 4);  // past the end of the memory
  CHECK_EQ(
      o->GetEncryption(kVid.get(), kPwd.get(), Bstr(L"1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16").get(), 1, text.out()),
      S_OK);
  CHECK_EQ(ErrNo(o), 51);  // no AES key stored
  CHECK(text.is_null());

  // The secret: set, refused with the wrong current one, cleared.
  CHECK_EQ(o->SetSecret(Bstr(L"0.0.0.0").get(), Bstr(L"1.2.3.4").get()), S_OK);
  CHECK_EQ(ErrNo(o), 0);
  CHECK_EQ(o->ClearSecret(Bstr(L"9.9.9.9").get()), S_OK);
  CHECK_EQ(ErrNo(o), 18);
  CHECK_EQ(o->ClearSecret(Bstr(L"1.2.3.4").get()), S_OK);
  CHECK_EQ(ErrNo(o), 0);

  // A sixteen-digit serial: selected by its hexadecimal text.
  CHECK_EQ(o->SelectDevice(Bstr(L"11223344AABBCCDD").get()), S_OK);
  CHECK_EQ(ErrNo(o), 0);
  CHECK_EQ(o->GetSerial(text.out()), S_OK);
  CHECK_EQ(text.text(), std::u16string(u"17.34.51.68.170.187.204.221"));
  CHECK_EQ(o->GetBriefSerial(text.out()), S_OK);
  CHECK_EQ(text.text(), std::u16string(u"170.187.204.221"));
  CHECK_EQ(o->GetDataHEXBlock(kVid.get(), kPwd.get(), 0, 2, text.out()), S_OK);
  // Each fresh byte is 0x20, so two bytes read as "2020".
  CHECK_EQ(text.text(), std::u16string(u"2020"));  // a fresh key's memory is spaces
  // The first key is selected again; VirtualTableCalls then expects a second object to see this
  // selection.
  CHECK_EQ(o->SelectDevice(Bstr(L"10.27.44.61").get()), S_OK);
}

// WithoutRegistry must run before any Init, because the registry is shared by every object in the
// process.
void VirtualTableCalls() {
  WithoutRegistry();
  ComPtr<_clsHIDLock> o = CreateObject();
  if (!o) return;
  CHECK_EQ(o->Init(), S_OK);
  ListingAndSelection(o.Get());
  DeviceMembers(o.Get());

  // The state is the process's: a second object sees the first one's
  // selection and error number.
  ComPtr<_clsHIDLock> second = CreateObject();
  Bstr text;
  CHECK_EQ(second->get_SelectedSerial(text.out()), S_OK);
  CHECK_EQ(text.text(), std::u16string(u"10.27.44.61"));
  // A null serial fails the selection; the second object reads error 1 from the shared state.
  CHECK_EQ(o->SelectDevice(nullptr), S_OK);
  CHECK_EQ(ErrNo(second.Get()), 1);
  CHECK_EQ(second->get_SelectedSerial(text.out()), S_OK);
  CHECK(text.is_null());  // a failed selection drops the earlier one
  // Releasing an object does not end the registry; Finalize does, for all.
  o.Reset();
  LONG count = -1;
  CHECK_EQ(second->GetDeviceCount(&count), S_OK);
  CHECK_EQ(count, 2);
  CHECK_EQ(second->Finalize(), S_OK);
  CHECK_EQ(second->GetDeviceCount(&count), S_OK);
  CHECK_EQ(count, 0);
  // After Finalize, the count is 0 with error 1, just as before Init.
  CHECK_EQ(ErrNo(second.Get()), 1);  // no registry after Finalize
}

// ---- the object through IDispatch ------------------------------------------------

void LateBoundCalls() {
  ComPtr<IDispatch> o;
  CHECK_EQ(CoCreateInstance(kClsid, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&o)), S_OK);
  if (!o) return;
  UINT infos = 0;
  CHECK_EQ(o->GetTypeInfoCount(&infos), S_OK);
  // Reports a single type info, the one for the dual interface.
  CHECK_EQ(infos, 1u);
  // Every name maps to the same DISPID the type library gave it.
  for (const Member& m : ExpectedMembers()) CHECK_EQ(DispIdOf(o.Get(), m.name), m.id);
  CHECK_EQ(DispIdOf(o.Get(), L"errno"), 201);  // names are case-insensitive
  CHECK_EQ(DispIdOf(o.Get(), L"NoSuchMember"), DISPID_UNKNOWN);

  // Omitted optional arguments arrive with the type library's defaults.
  struct Case {
    const wchar_t* member;
    std::vector<const wchar_t*> strings;
    const char16_t* expected;
  };
  // Each case passes only the required string, so the defaults shape the result. ALen 16 pads to
  // 16 bytes, HSep is a blank and DSep is ".": "AB" gives 41 42 followed by fourteen 00.
  const Case cases[] = {
      {L"ConvStringToHEXString", {L"AB"}, u"41 42 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {L"ConvStringToDelimiteredString", {L"AB"}, u"65.66.0.0.0.0.0.0.0.0.0.0.0.0.0.0"},
      {L"ConvHEXStringToString", {L"414243"}, u"ABC"},
      {L"ConvDelimiteredStringToString", {L"65.66.67"}, u"ABC"},
      {L"ConvDelimiteredStringToHEXString", {L"10.27"}, u"0A 1B 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
  };
  for (const Case& c : cases) {
    std::vector<VARIANT> arguments;
    for (const wchar_t* s : c.strings) arguments.push_back(StringArgument(s));
    LateBoundResult r;
    CallByName(o.Get(), c.member, DISPATCH_METHOD, std::move(arguments), r);
    CHECK_EQ(r.hr, S_OK);
    CHECK_EQ(V_VT(&r.value), VT_BSTR);
    if (V_VT(&r.value) == VT_BSTR) CHECK_EQ(Bstr16(V_BSTR(&r.value)), std::u16string(c.expected));
  }
  // Given arguments win over the defaults.
  {
    LateBoundResult r;
    // ALen 3 and the separator ":" give three bytes, "41:42:00".
    CallByName(o.Get(), L"ConvStringToHEXString", DISPATCH_METHOD,
               {StringArgument(L"AB"), LongArgument(3), StringArgument(L":")}, r);
    CHECK_EQ(Bstr16(V_BSTR(&r.value)), std::u16string(u"41:42:00"));
  }
  // The required argument cannot be left out.
  {
    LateBoundResult r;
    CallByName(o.Get(), L"ConvStringToHEXString", DISPATCH_METHOD, {}, r);
    // Either refusal code is accepted for the missing required argument.
    CHECK(r.hr == DISP_E_PARAMNOTOPTIONAL || r.hr == DISP_E_BADPARAMCOUNT);
  }
  // A device error is a number, not a failure: S_OK, then ErrNo.
  {
    LateBoundResult init;
    CallByName(o.Get(), L"Init", DISPATCH_METHOD, {}, init);
    CHECK_EQ(init.hr, S_OK);
    LateBoundResult r;
    // After the earlier Finalize and this Init, no device is selected. The result is error 132
    // even though the vendor code is also wrong, which shows that the selection gate comes first.
    CallByName(o.Get(), L"GetDataBlockStr", DISPATCH_METHOD,
               {StringArgument(L"1.2.3.4"), StringArgument(L"0.0"), LongArgument(0), LongArgument(16)}, r);
    CHECK_EQ(r.hr, S_OK);
    LateBoundResult e;
    CallByName(o.Get(), L"ErrNo", DISPATCH_PROPERTYGET, {}, e);
    CHECK_EQ(e.hr, S_OK);
    CHECK_EQ(V_VT(&e.value), VT_I4);
    CHECK_EQ(V_I4(&e.value), 132);
  }
  // SetDataBlockStr with its last argument left out pads with " ".
  {
    LateBoundResult select;
    CallByName(o.Get(), L"SelectDevice", DISPATCH_METHOD, {StringArgument(L"0A1B2C3D")}, select);
    LateBoundResult fill;
    // Fills the 8 bytes at 32 with "x", so the next write's padding is visible.
    CallByName(o.Get(), L"SetDataBlockStr", DISPATCH_METHOD,
               {StringArgument(L"10.20.30.40"), StringArgument(L"0"), LongArgument(32), LongArgument(8),
                StringArgument(L"xxxxxxxx"), StringArgument(L"x")},
               fill);
    LateBoundResult write;
    // The call passes five arguments, leaving out defChar, so "ab" is followed by six blanks of
    // the default.
    CallByName(o.Get(), L"SetDataBlockStr", DISPATCH_METHOD,
               {StringArgument(L"10.20.30.40"), StringArgument(L"0"), LongArgument(32), LongArgument(8),
                StringArgument(L"ab")},
               write);
    CHECK_EQ(write.hr, S_OK);
    LateBoundResult read;
    CallByName(o.Get(), L"GetDataBlockStr", DISPATCH_METHOD,
               {StringArgument(L"10.20.30.40"), StringArgument(L"0"), LongArgument(32), LongArgument(8)}, read);
    CHECK_EQ(read.hr, S_OK);
    if (V_VT(&read.value) == VT_BSTR) CHECK_EQ(Bstr16(V_BSTR(&read.value)), std::u16string(u"ab      "));
    LateBoundResult finalize;
    // Ends the registry this block's Init created, since that registry is shared by the whole
    // process.
    CallByName(o.Get(), L"Finalize", DISPATCH_METHOD, {}, finalize);
  }
  // Properties are read-only.
  {
    std::vector<VARIANT> value{LongArgument(5)};
    DISPID put = DISPID_PROPERTYPUT;
    // A property put carries one argument, named DISPID_PROPERTYPUT.
    DISPPARAMS params{value.data(), &put, 1, 1};
    // Any failing HRESULT is accepted for writing the ErrNo property.
    CHECK(FAILED(
        o->Invoke(201, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr)));
  }
}

// ---- IObjectSafety, ISupportErrorInfo, IProvideClassInfo -----------------------------

void ObjectSafety() {
  ComPtr<IObjectSafety> safety;
  // objsafe.h gives IObjectSafety no __uuidof: the IID by name.
  CHECK_EQ(CoCreateInstance(kClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IObjectSafety,
                            reinterpret_cast<void**>(safety.GetAddressOf())),
           S_OK);
  if (!safety) return;
  DWORD supported = 99;
  DWORD enabled = 99;
  CHECK_EQ(safety->GetInterfaceSafetyOptions(kIid, &supported, &enabled), S_OK);
  // Of the two well-known objsafe.h option bits, both are supported.
  CHECK_EQ(supported, 3ul);
  CHECK_EQ(enabled, 0ul);  // a new object has enabled nothing

  // With mask 3 and enabled 1, only the untrusted-caller bit is turned on.
  CHECK_EQ(safety->SetInterfaceSafetyOptions(kIid, 3, 1), S_OK);
  CHECK_EQ(safety->GetInterfaceSafetyOptions(kIid, &supported, &enabled), S_OK);
  CHECK_EQ(supported, 3ul);
  CHECK_EQ(enabled, 1ul);
  // Any bits are kept; only the supported ones are reported.
  CHECK_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, 0xFF, 0x0F), S_OK);
  CHECK_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled), S_OK);
  // 0x0F is stored as given, but only the supported bits are reported: 0x0F & 3 = 3.
  CHECK_EQ(enabled, 3ul);

  CHECK_EQ(safety->GetInterfaceSafetyOptions(kIid, nullptr, &enabled), E_POINTER);
  CHECK_EQ(safety->GetInterfaceSafetyOptions(kIid, &supported, nullptr), E_POINTER);
  supported = enabled = 99;
  // For an interface the object lacks, both out-values are set to 0 and E_NOINTERFACE is returned.
  CHECK_EQ(safety->GetInterfaceSafetyOptions(IID_IPersistStream, &supported, &enabled), E_NOINTERFACE);
  CHECK_EQ(supported, 0ul);
  CHECK_EQ(enabled, 0ul);
  // A refused interface leaves the stored options alone.
  CHECK_EQ(safety->SetInterfaceSafetyOptions(IID_IPersistStream, 3, 0), E_NOINTERFACE);
  CHECK_EQ(safety->GetInterfaceSafetyOptions(kIid, &supported, &enabled), S_OK);
  // kIid now reports 3, although the last change was made for IDispatch: the two interfaces share
  // one stored set of options.
  CHECK_EQ(enabled, 3ul);

  ComPtr<ISupportErrorInfo> errors;
  CHECK_EQ(safety.As(&errors), S_OK);
  if (errors) {
    CHECK_EQ(errors->InterfaceSupportsErrorInfo(kIid), S_OK);
    // Rich error information is only promised for the class's own interface; every other interface
    // gets S_FALSE.
    CHECK_EQ(errors->InterfaceSupportsErrorInfo(IID_IObjectSafety), S_FALSE);
  }
  ComPtr<IProvideClassInfo> class_info;
  CHECK_EQ(safety.As(&class_info), S_OK);
  if (class_info) {
    ComPtr<ITypeInfo> info;
    CHECK_EQ(class_info->GetClassInfo(&info), S_OK);
    TYPEATTR* a = nullptr;
    if (info && SUCCEEDED(info->GetTypeAttr(&a))) {
      // The class info describes the coclass, not the interface.
      CHECK(IsEqualGUID(a->guid, kClsid));
      info->ReleaseTypeAttr(a);
    }
  }
  ComPtr<IPersistStream> not_there;
  CHECK_EQ(safety.As(&not_there), E_NOINTERFACE);
}

// ---- a fault that escapes a member --------------------------------------------------

// No device error gets this far; what does (memory running out, a fault in
// the core) becomes E_UNEXPECTED with an error object, and the error number
// stays as it was.
void EscapedFaultBecomesErrorObject() {
  // Clears the thread's error object, so the one read below can only come from GuardMember.
  SetErrorInfo(0, nullptr);
  // GuardMember runs the body and turns an escaping exception into its HRESULT and error object.
  const HRESULT hr =
      dedi::com::GuardMember(kIid, kProgId, [] { throw std::runtime_error("the key's answer could not be read"); });
  CHECK_EQ(hr, E_UNEXPECTED);
  ComPtr<IErrorInfo> info;
  CHECK_EQ(GetErrorInfo(0, &info), S_OK);
  if (!info) return;
  Bstr description;
  Bstr source;
  info->GetDescription(description.out());
  info->GetSource(source.out());
  CHECK_EQ(description.text(), std::u16string(u"the key's answer could not be read"));
  CHECK_EQ(source.text(), U16(kProgId));
  GUID guid{};
  info->GetGUID(&guid);
  CHECK(IsEqualGUID(guid, kIid));

  // An exception that is not a std::exception also becomes E_UNEXPECTED, and a body that returns
  // normally gives S_OK.
  CHECK_EQ(dedi::com::GuardMember(kIid, kProgId, [] { throw 42; }), E_UNEXPECTED);
  CHECK_EQ(dedi::com::GuardMember(kIid, kProgId, [] {}), S_OK);
}

// ---- unloading -------------------------------------------------------------------

// The server stays loaded while an object, a server lock or a device
// registry exists; otherwise it may go.
void UnloadRules(const std::wstring& dll_path) {
  // The module COM loaded: by the path registration wrote.
  HMODULE dll = LoadLibraryW(RegisteredForm(dll_path).c_str());
  CHECK(dll != nullptr);
  if (!dll) return;
  using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
  using CanUnload = HRESULT(STDAPICALLTYPE*)();
  // Through void (*)(), the type that converts to any function type.
  using AnyFunction = void (*)();
  const auto get_class_object =
      reinterpret_cast<GetClassObject>(reinterpret_cast<AnyFunction>(GetProcAddress(dll, "DllGetClassObject")));
  const auto can_unload =
      reinterpret_cast<CanUnload>(reinterpret_cast<AnyFunction>(GetProcAddress(dll, "DllCanUnloadNow")));
  CHECK(get_class_object && can_unload);
  if (!get_class_object || !can_unload) return;

  ComPtr<IClassFactory> factory;
  // A request with the interface's identifier instead of the class's is refused with
  // CLASS_E_CLASSNOTAVAILABLE.
  CHECK_EQ(get_class_object(kIid, IID_PPV_ARGS(&factory)), CLASS_E_CLASSNOTAVAILABLE);
  CHECK_EQ(get_class_object(kClsid, IID_PPV_ARGS(&factory)), S_OK);
  CHECK_EQ(can_unload(), S_FALSE);  // a factory reference is held
  ComPtr<_clsHIDLock> object;
  CHECK_EQ(factory->CreateInstance(nullptr, IID_PPV_ARGS(&object)), S_OK);
  ComPtr<IUnknown> outer;
  // A non-null outer object is refused, because the class cannot be aggregated.
  CHECK_EQ(factory->CreateInstance(object.Get(), IID_PPV_ARGS(&outer)), CLASS_E_NOAGGREGATION);
  CHECK_EQ(factory->LockServer(TRUE), S_OK);
  factory.Reset();
  CHECK_EQ(can_unload(), S_FALSE);  // object and lock
  // Init creates the device registry, which alone keeps the server loaded once the object and the
  // lock are gone.
  CHECK_EQ(object->Init(), S_OK);
  object.Reset();
  ComPtr<IClassFactory> again;
  get_class_object(kClsid, IID_PPV_ARGS(&again));
  // Undoes the LockServer(TRUE) taken through the first factory.
  again->LockServer(FALSE);
  again.Reset();
  CHECK_EQ(can_unload(), S_FALSE);  // the registry lives on in the server
  get_class_object(kClsid, IID_PPV_ARGS(&again));
  again->CreateInstance(nullptr, IID_PPV_ARGS(&object));
  again.Reset();
  // Finalize ends the registry. After the last object is released, nothing holds the server and
  // DllCanUnloadNow gives S_OK.
  CHECK_EQ(object->Finalize(), S_OK);
  object.Reset();
  CHECK_EQ(can_unload(), S_OK);
  FreeLibrary(dll);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::printf("usage: com_client_test registered|unregistered|typelib32 DLL_PATH\n");
    return 2;
  }
  const std::string mode = argv[1];
  const std::string path_bytes = argv[2];
  // Each byte becomes one wide character, so the path is taken as single-byte text.
  const std::wstring dll_path(path_bytes.begin(), path_bytes.end());
  // All calls run in a single-threaded apartment on this thread.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (mode == "registered") {
    // UnloadRules runs last, since it ends with Finalize and FreeLibrary.
    RegistryKeysAreWritten(dll_path);
    RegisteredTypeLibrary();
    VirtualTableCalls();
    LateBoundCalls();
    ObjectSafety();
    EscapedFaultBecomesErrorObject();
    UnloadRules(dll_path);
  } else if (mode == "typelib32") {
    TypeLibraryOf32BitBuild(dll_path);
  } else {
    // Any mode other than "registered" or "typelib32" checks that the registration was removed.
    RegistryKeysAreRemoved();
  }
  CoUninitialize();
  // Prints the closing result line and turns the failure count into the exit code.
  return Finish("com_client_test");
}

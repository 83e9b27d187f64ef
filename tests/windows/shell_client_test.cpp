// SPDX-License-Identifier: Apache-2.0
// The network client's automation server of this program's bitness
// (XTarskShell64.dll or XTarskShell.dll) as its clients see it, under Wine
// after regsvr32, talking to a THLwebService on 127.0.0.1: the
// registered keys, the type library (identifiers, versions, member order and
// DISPIDs), calls through the virtual table and through IDispatch, and
// IObjectSafety. Run as
//   shell_client_test registered DLL_PATH PORT
//   shell_client_test typelib32 DLL_PATH      (the 32-bit build's type library)
#include <windows.h>
#include <objsafe.h>
#include <ocidl.h>
#include <oleauto.h>
#include <wrl/client.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "XTarskShell_h.h"
#include "checks.h"
#include "com_test_support.h"

using Microsoft::WRL::ComPtr;
using namespace dedi::wintest;

namespace {

// What tells the two builds apart.
struct Build {
  // Type library identifier: LoadRegTypeLib finds the registered library by it, and
  // CheckTypeLibrary compares it with the library's own attributes.
  GUID libid;
  // Dual interface identifier: it names the Interface registry key, the type info whose members
  // are checked, and the interface asked about through IObjectSafety and ISupportErrorInfo.
  GUID iid;
  // Class identifier used by CoCreateInstance, by the CLSID registry key and by the coclass lookup
  // in the type library.
  GUID clsid;
  // Library name expected from GetDocumentation(-1); char16_t so it compares directly with
  // Bstr16's result.
  const char16_t* name;
  const wchar_t* prog_id;
  // Library version passed to LoadRegTypeLib and compared with TLIBATTR; the interface's own
  // version is checked separately as 9.0 in both builds.
  WORD major;
  WORD minor;
  // Compared with the library's syskind, so typelib32 mode can tell the 32-bit library apart
  // whatever this program's own bitness.
  SYSKIND syskind;
  // Forms the version segment of both the CLSID Version value and the TypeLib registry path.
  const wchar_t* version;   // as registration writes it
  const wchar_t* platform;  // the type library's registry key
};

// The 64-bit build, version 9.8; its major and minor fields and its version text both reach the
// checks in registered mode, so the two are expected to agree.
const Build kBuild64 = {{0xBFFFC401, 0x1FF7, 0x4825, {0xA7, 0xAA, 0x6B, 0x75, 0xD0, 0x38, 0x5A, 0x10}},
                        {0x751A2008, 0x506D, 0x470E, {0xB9, 0xDA, 0x2F, 0x04, 0x1B, 0x19, 0x14, 0x5D}},
                        {0x155AB3DF, 0x4EC6, 0x452B, {0x9E, 0xB5, 0x08, 0x9B, 0x81, 0x54, 0xF3, 0xC7}},
                        u"TarskMelgorNT64",
                        L"TarskMelgorNT64.WSshell",
                        9,
                        8,
                        SYS_WIN64,
                        L"9.8",
                        L"win64"};
// The 32-bit build, version 9.6; also the reference for typelib32 mode.
const Build kBuild32 = {{0x5199A4FE, 0x828C, 0x4939, {0xB5, 0xC6, 0x23, 0x96, 0x8C, 0xA6, 0xD5, 0xBB}},
                        {0xA6CD0FF1, 0x5A52, 0x4C3D, {0xB5, 0x75, 0x1D, 0x91, 0x83, 0x4B, 0x4F, 0x98}},
                        {0x0562B868, 0x4A53, 0x419B, {0xB4, 0x1B, 0x66, 0x64, 0x8A, 0xEA, 0xA9, 0x78}},
                        u"TarskMelgorNT",
                        L"TarskMelgorNT.WSshell",
                        9,
                        6,
                        SYS_WIN32,
                        L"9.6",
                        L"win32"};

// The build this program loads: the one of its own bitness.
const Build& kThisBuild = sizeof(void*) == 8 ? kBuild64 : kBuild32;
// The 32-bit build keeps only the low 16 bits of a port written.
constexpr bool kPortKeepsLow16Bits = sizeof(void*) == 4;

// Vendor code passed to every device block call; changing its last part to 41 makes the read fail
// with device error 12.
constexpr wchar_t kVid[] = L"10.20.30.40";
// Device password that goes with kVid in each block call.
constexpr wchar_t kPwd[] = L"0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0";

// ---- registration ---------------------------------------------------------------

void RegistryKeysAreWritten() {
  const Build& b = kThisBuild;
  // The CLSID as GuidText renders it, the same text the ProgID's Clsid value must hold.
  const std::wstring clsid_key = L"CLSID\\" + GuidText(b.clsid);
  CHECK(ReadClassesValue(clsid_key, nullptr).found);
  // Both lets the object be created in this apartment-threaded client as well as in free-threaded
  // ones.
  CHECK_EQ(U16(ReadClassesValue(clsid_key + L"\\InprocServer32", L"ThreadingModel").value), std::u16string(u"Both"));
  CHECK_EQ(U16(ReadClassesValue(clsid_key + L"\\ProgID", nullptr).value), U16(b.prog_id));
  CHECK_EQ(U16(ReadClassesValue(clsid_key + L"\\Version", nullptr).value), U16(b.version));
  CHECK_EQ(U16(ReadClassesValue(clsid_key + L"\\TypeLib", nullptr).value), U16(GuidText(b.libid)));
  CHECK_EQ(U16(ReadClassesValue(std::wstring(b.prog_id) + L"\\Clsid", nullptr).value), U16(GuidText(b.clsid)));
  // Version text, locale 409 and the platform subkey, e.g. TypeLib\{libid}\9.8\409\win64 for the
  // 64-bit build.
  CHECK(ClassesKeyExists(L"TypeLib\\" + GuidText(b.libid) + L"\\" + b.version + L"\\409\\" + b.platform));
  // Only the presence of the interface key is checked.
  CHECK(ClassesKeyExists(L"Interface\\" + GuidText(b.iid)));
}

// ---- type library -----------------------------------------------------------------

struct Member {
  const wchar_t* name;
  // DISPID expected from both the type library and GetIDsOfNames; a property's get and put share
  // one.
  DISPID id;
  // Tells apart the Host and Port getter and setter entries, which otherwise have the same name
  // and id.
  INVOKEKIND kind;
};

// In virtual-table order: the position of each entry is its slot after the
// seven of IUnknown and IDispatch.
const std::vector<Member>& ExpectedMembers() {
  // Static, so the list is built once and the returned reference stays valid for every caller.
  static const std::vector<Member> members = {
      {L"GetFirstDevice", 226, INVOKE_FUNC},
      {L"GetNextDevice", 227, INVOKE_FUNC},
      {L"GetDeviceCount", 228, INVOKE_FUNC},
      {L"SelectDevice", 229, INVOKE_FUNC},
      {L"GetDeviceReady", 0x6003008A, INVOKE_FUNC},
      {L"GetDeviceStatus", 212, INVOKE_FUNC},
      {L"GetSerial", 0x60030088, INVOKE_FUNC},
      {L"GetVersion", 0x60030089, INVOKE_FUNC},
      {L"GetMemorySize", 0x600300A6, INVOKE_FUNC},
      {L"GetMemorySizeEx", 203, INVOKE_FUNC},
      {L"GetDataBlockStr", 0x6003008C, INVOKE_FUNC},
      {L"SetDataBlockStr", 0x6003008D, INVOKE_FUNC},
      {L"GetDataChar", 208, INVOKE_FUNC},
      {L"SetDataChar", 209, INVOKE_FUNC},
      {L"GetDataByte", 0x6003008E, INVOKE_FUNC},
      {L"SetDataByte", 0x6003008F, INVOKE_FUNC},
      {L"GetDataHEXBlock", 223, INVOKE_FUNC},
      {L"SetDataHEXBlock", 224, INVOKE_FUNC},
      {L"GetDecryption", 0x60030090, INVOKE_FUNC},
      {L"GetEncryption", 0x60030091, INVOKE_FUNC},
      {L"GetPID", 204, INVOKE_FUNC},
      {L"Reserved205", 205, INVOKE_FUNC},
      {L"Reserved206", 206, INVOKE_FUNC},
      {L"Reserved207", 207, INVOKE_FUNC},
      {L"Reserved210", 210, INVOKE_FUNC},
      {L"ConvStringToDelimiteredString", 0x60030096, INVOKE_FUNC},
      {L"ConvDelimiteredStringToString", 0x60030097, INVOKE_FUNC},
      {L"ConvStringToHEXString", 219, INVOKE_FUNC},
      {L"ConvHEXStringToString", 220, INVOKE_FUNC},
      {L"ConvDelimiteredStringToHEXString", 221, INVOKE_FUNC},
      {L"ConvHEXStringToDelimiteredString", 222, INVOKE_FUNC},
      {L"ErrNo", 201, INVOKE_PROPERTYGET},
      {L"ErrDescr", 202, INVOKE_PROPERTYGET},
      {L"ErrDescrFA", 238, INVOKE_PROPERTYGET},
      {L"DeviceName", 230, INVOKE_PROPERTYGET},
      {L"DeviceVer", 231, INVOKE_PROPERTYGET},
      {L"DeviceSerial", 232, INVOKE_PROPERTYGET},
      {L"SelectedName", 233, INVOKE_PROPERTYGET},
      {L"SelectedVer", 234, INVOKE_PROPERTYGET},
      {L"SelectedSerial", 235, INVOKE_PROPERTYGET},
      {L"Login", 211, INVOKE_FUNC},
      {L"Logout", 213, INVOKE_FUNC},
      {L"Host", 214, INVOKE_PROPERTYGET},
      {L"Host", 214, INVOKE_PROPERTYPUT},
      {L"Port", 215, INVOKE_PROPERTYGET},
      {L"Port", 215, INVOKE_PROPERTYPUT},
      {L"init", 216, INVOKE_FUNC},
      {L"PSK", 217, INVOKE_PROPERTYPUT},
  };
  return members;
}

// Reads the name documented for a member id; MEMBERID_NIL gives the name of the type itself.
std::u16string MemberName(ITypeInfo* info, MEMBERID id) {
  BSTR name = nullptr;
  info->GetDocumentation(id, &name, nullptr, nullptr, nullptr);
  std::u16string text = Bstr16(name);
  // The caller owns the BSTR that GetDocumentation returns, so it is freed after copying.
  SysFreeString(name);
  return text;
}

// Identifiers, versions, and every member's name, DISPID, kind and slot.
void CheckTypeLibrary(ITypeLib* library, const Build& b) {
  TLIBATTR* attributes = nullptr;
  CHECK_EQ(library->GetLibAttr(&attributes), S_OK);
  // A failed GetLibAttr is already recorded by CHECK_EQ; returning avoids reading through a null
  // pointer.
  if (!attributes) return;
  CHECK(IsEqualGUID(attributes->guid, b.libid));
  CHECK_EQ(attributes->wMajorVerNum, b.major);
  CHECK_EQ(attributes->wMinorVerNum, b.minor);
  // 0x409 is US English, the same locale as the 409 registry subkey.
  CHECK_EQ(attributes->lcid, 0x409u);
  CHECK_EQ(attributes->syskind, b.syskind);
  library->ReleaseTLibAttr(attributes);
  BSTR name = nullptr;
  // Index -1 asks for the library's own documentation rather than a type's.
  library->GetDocumentation(-1, &name, nullptr, nullptr, nullptr);
  CHECK_EQ(Bstr16(name), std::u16string(b.name));
  SysFreeString(name);

  ComPtr<ITypeInfo> coclass;
  // The coclass, found by CLSID, must be named WSshell in both builds.
  CHECK_EQ(library->GetTypeInfoOfGuid(b.clsid, &coclass), S_OK);
  if (coclass) CHECK_EQ(MemberName(coclass.Get(), MEMBERID_NIL), std::u16string(u"WSshell"));

  ComPtr<ITypeInfo> dispatch;
  CHECK_EQ(library->GetTypeInfoOfGuid(b.iid, &dispatch), S_OK);
  if (!dispatch) return;
  TYPEATTR* type = nullptr;
  dispatch->GetTypeAttr(&type);
  // The interface version is 9.0 in both builds, unlike the library version.
  CHECK_EQ(type->wMajorVerNum, 9);
  CHECK_EQ(type->wMinorVerNum, 0);
  // A dual interface lets clients bind through the virtual table or through IDispatch, the two
  // paths the call tests below exercise.
  CHECK(type->wTypeFlags & TYPEFLAG_FDUAL);
  dispatch->ReleaseTypeAttr(type);
  // The virtual-table side of the dual interface: its own members only.
  HREFTYPE vtable_ref = 0;
  // On a dual interface's dispatch type info, href -1 gives the reference to its virtual-table
  // interface.
  CHECK_EQ(dispatch->GetRefTypeOfImplType(0xFFFFFFFFu, &vtable_ref), S_OK);
  ComPtr<ITypeInfo> info;
  CHECK_EQ(dispatch->GetRefTypeInfo(vtable_ref, &info), S_OK);
  if (!info) return;
  info->GetTypeAttr(&type);
  const std::vector<Member>& expected = ExpectedMembers();
  // The count must match exactly, so an added or removed member fails here even if the loop below
  // passes.
  CHECK_EQ(static_cast<std::size_t>(type->cFuncs), expected.size());
  // Kept before ReleaseTypeAttr frees the attributes.
  const WORD functions = type->cFuncs;
  info->ReleaseTypeAttr(type);
  // The second bound keeps the index within the list when the counts differ.
  for (WORD i = 0; i < functions && i < expected.size(); ++i) {
    FUNCDESC* f = nullptr;
    info->GetFuncDesc(i, &f);
    const Member& m = expected[i];
    // Compared at the same index, so two members swapped in the library fail even though each
    // exists.
    CHECK_EQ(MemberName(info.Get(), f->memid), U16(m.name));
    CHECK_EQ(f->memid, m.id);
    CHECK_EQ(f->invkind, m.kind);
    // oVft is the slot's byte offset: with 8-byte pointers the first member sits at 7 * 8 = 56,
    // the tenth at 16 * 8 = 128.
    CHECK_EQ(static_cast<std::size_t>(f->oVft), (7 + i) * sizeof(void*));
    info->ReleaseFuncDesc(f);
  }
}

void RegisteredTypeLibrary() {
  ComPtr<ITypeLib> library;
  // Loads by identifier and version from the registration, so this also shows the TypeLib entries
  // lead to a loadable library.
  CHECK_EQ(LoadRegTypeLib(kThisBuild.libid, kThisBuild.major, kThisBuild.minor, 0x409, &library), S_OK);
  if (library) CheckTypeLibrary(library.Get(), kThisBuild);
}

void TypeLibraryOf32BitBuild(const std::wstring& dll_path) {
  ComPtr<ITypeLib> library;
  // REGKIND_NONE reads the library out of the DLL without registering it, so the 32-bit build
  // needs no registration here.
  CHECK_EQ(LoadTypeLibEx(dll_path.c_str(), REGKIND_NONE, &library), S_OK);
  if (library) CheckTypeLibrary(library.Get(), kBuild32);
}

// ---- the object through its virtual table ------------------------------------------

LONG ErrNo(_WSshell* o) {
  // Starts at -1 so a failed get_ErrNo cannot pass as error 0.
  LONG value = -1;
  CHECK_EQ(o->get_ErrNo(&value), S_OK);
  return value;
}

// Records a failed HRESULT yet still returns the text, so one line checks both the call and its
// output.
std::u16string Text(HRESULT hr, const Bstr& value) {
  CHECK_EQ(hr, S_OK);
  return value.text();
}

void VirtualTableCalls(LONG port) {
  ComPtr<_WSshell> o;
  CHECK_EQ(CoCreateInstance(kThisBuild.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&o)), S_OK);
  if (!o) return;
  Bstr text;
  LONG number = -1;

  // Before init: no client, empty settings, every request fails with 30.
  CHECK_EQ(o->get_Port(&number), S_OK);
  // Port reads 0 until init.
  CHECK_EQ(number, 0);
  // The call's own HRESULT is S_OK; the failure shows only through ErrNo and ErrDescr.
  CHECK_EQ(o->GetDeviceStatus(), S_OK);
  CHECK_EQ(ErrNo(o.Get()), 30);
  CHECK_EQ(Text(o->get_ErrDescr(text.out()), text), std::u16string(u"Web Service is unreachable"));

  // After init, Host reads 127.0.0.1.
  CHECK_EQ(o->init(), S_OK);
  CHECK_EQ(Text(o->get_Host(text.out()), text), std::u16string(u"127.0.0.1"));
  // 65616 = 65536 + 80: the 32-bit build keeps 80, the 64-bit build the whole value.
  CHECK_EQ(o->put_Port(65616), S_OK);
  CHECK_EQ(o->get_Port(&number), S_OK);
  CHECK_EQ(number, kPortKeepsLow16Bits ? 80 : 65616);
  // On 32-bit the cut value is what the requests use: the service's port
  // plus 65536 reaches the service, so the login below succeeds.
  CHECK_EQ(o->put_Port(kPortKeepsLow16Bits ? port + 65536 : port), S_OK);
  CHECK_EQ(o->get_Port(&number), S_OK);
  // On 32-bit a port of 8074 written as 73610 reads back 8074.
  CHECK_EQ(number, port);
  // PSK is put-only in the type library; the call just has to succeed.
  CHECK_EQ(o->put_PSK(Bstr(L"kept only").get()), S_OK);

  // Logs in to the running service; ErrNo 0 after it means success.
  CHECK_EQ(o->Login(Bstr(L"carol").get(), Bstr(L"carol-Pass2").get()), S_OK);
  CHECK_EQ(ErrNo(o.Get()), 0);
  CHECK_EQ(o->GetFirstDevice(), S_OK);
  CHECK_EQ(ErrNo(o.Get()), 0);
  // After GetFirstDevice the Device properties describe the first device, whose serial then
  // selects it.
  CHECK_EQ(Text(o->get_DeviceSerial(text.out()), text), std::u16string(u"10.27.44.61"));
  CHECK_EQ(o->SelectDevice(Bstr(L"10.27.44.61").get()), S_OK);
  // SelectDevice leaves ErrNo at 21, not 0, yet the block calls that follow succeed.
  CHECK_EQ(ErrNo(o.Get()), 21);
  CHECK_EQ(Text(o->get_SelectedName(text.out()), text), std::u16string(u"Tarsk HID Dedi FULL"));

  // Writes three bytes given as hex 414243 at address 210; they read back as the text ABC, and the
  // byte at 211 is the middle one, 0x42.
  CHECK_EQ(o->SetDataHEXBlock(Bstr(kVid).get(), Bstr(kPwd).get(), 210, 3, Bstr(L"414243").get()), S_OK);
  CHECK_EQ(ErrNo(o.Get()), 0);
  CHECK_EQ(Text(o->GetDataBlockStr(Bstr(kVid).get(), Bstr(kPwd).get(), 210, 3, text.out()), text),
           std::u16string(u"ABC"));
  unsigned char byte = 0;
  CHECK_EQ(o->GetDataByte(Bstr(kVid).get(), Bstr(kPwd).get(), 211, &byte), S_OK);
  CHECK_EQ(byte, 0x42);
  CHECK_EQ(o->GetMemorySize(&number), S_OK);
  // Only a positive size is required.
  CHECK(number > 0);

  // A device error: a wrong vendor code. The output is NULL, the HRESULT S_OK.
  CHECK_EQ(o->GetDataBlockStr(Bstr(L"10.20.30.41").get(), Bstr(kPwd).get(), 210, 3, text.out()), S_OK);
  // is_null separates a NULL BSTR from an empty one; the device error appears only in ErrNo.
  CHECK(text.is_null());
  CHECK_EQ(ErrNo(o.Get()), 12);

  // Conversions: local, the error number stays.
  CHECK_EQ(Text(o->ConvStringToHEXString(Bstr(L"AB").get(), 2, Bstr(L"-").get(), text.out()), text),
           std::u16string(u"41-42"));
  CHECK_EQ(ErrNo(o.Get()), 12);
  // Reserved members stay in the table but answer E_NOTIMPL.
  CHECK_EQ(o->Reserved205(), E_NOTIMPL);

  // Logout also resets ErrNo to 0.
  CHECK_EQ(o->Logout(), S_OK);
  CHECK_EQ(ErrNo(o.Get()), 0);
}

// ---- the object through IDispatch ------------------------------------------------

void LateBoundCalls() {
  // A new object, created and used through IDispatch only.
  ComPtr<IDispatch> o;
  CHECK_EQ(CoCreateInstance(kThisBuild.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&o)), S_OK);
  if (!o) return;
  // GetIDsOfNames must give the same DISPIDs as the type library for each member; Host and Port
  // are looked up twice.
  for (const Member& m : ExpectedMembers()) CHECK_EQ(DispIdOf(o.Get(), m.name), m.id);
  CHECK_EQ(DispIdOf(o.Get(), L"Init"), 216);  // names are case-insensitive
  CHECK_EQ(DispIdOf(o.Get(), L"Finalize"), DISPID_UNKNOWN);

  LateBoundResult login;
  CallByName(o.Get(), L"Login", DISPATCH_METHOD, {StringArgument(L"bob"), StringArgument(L"bob-Pass1")}, login);
  CHECK_EQ(login.hr, S_OK);
  LateBoundResult count;
  // Both flags let the object take the call as a method or a property get; the count comes back as
  // a VT_I4 of 1.
  CallByName(o.Get(), L"GetDeviceCount", DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, count);
  CHECK_EQ(count.hr, S_OK);
  CHECK_EQ(V_VT(&count.value), VT_I4);
  CHECK_EQ(V_I4(&count.value), 1);
  LateBoundResult select;
  CallByName(o.Get(), L"SelectDevice", DISPATCH_METHOD, {StringArgument(L"10.27.44.61")}, select);
  CHECK_EQ(select.hr, S_OK);

  // defChar omitted: the type library's default " " pads the block.
  LateBoundResult write;
  // Writes z into a 4-byte block at address 220; the read back gives z and three spaces.
  CallByName(o.Get(), L"SetDataBlockStr", DISPATCH_METHOD,
             {StringArgument(kVid), StringArgument(kPwd), LongArgument(220), LongArgument(4), StringArgument(L"z")},
             write);
  CHECK_EQ(write.hr, S_OK);
  LateBoundResult read;
  CallByName(o.Get(), L"GetDataBlockStr", DISPATCH_METHOD,
             {StringArgument(kVid), StringArgument(kPwd), LongArgument(220), LongArgument(4)}, read);
  CHECK_EQ(read.hr, S_OK);
  CHECK_EQ(V_VT(&read.value), VT_BSTR);
  if (V_VT(&read.value) == VT_BSTR) CHECK_EQ(Bstr16(V_BSTR(&read.value)), std::u16string(u"z   "));

  // A property put through IDispatch.
  VARIANT value = StringArgument(L"127.0.0.1");
  // A property put passes its single argument under the name DISPID_PROPERTYPUT; the fields are
  // the arguments, the named ids, then their two counts.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{&value, &named, 1, 1};
  CHECK_EQ(o->Invoke(DispIdOf(o.Get(), L"Host"), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params,
                     nullptr, nullptr, nullptr),
           S_OK);
  // Releases what the argument variant holds.
  VariantClear(&value);
}

// ---- IObjectSafety -----------------------------------------------------------------

void ObjectSafety() {
  // IObjectSafety is asked for at creation, so the class must expose it beside the dual interface.
  ComPtr<IObjectSafety> safety;
  CHECK_EQ(CoCreateInstance(kThisBuild.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IObjectSafety,
                            reinterpret_cast<void**>(safety.GetAddressOf())),
           S_OK);
  if (!safety) return;
  // Both start at 99 so the checks prove the calls wrote 0.
  DWORD supported = 99;
  DWORD enabled = 99;
  // A null supported pointer is refused with E_POINTER.
  CHECK_EQ(safety->GetInterfaceSafetyOptions(kThisBuild.iid, nullptr, &enabled), E_POINTER);
  // For an interface the object lacks, both outputs are set to 0 and E_NOINTERFACE returned.
  CHECK_EQ(safety->GetInterfaceSafetyOptions(IID_IPersistStream, &supported, &enabled), E_NOINTERFACE);
  CHECK_EQ(supported, 0u);
  CHECK_EQ(enabled, 0u);
  // Mask 3 combines INTERFACESAFE_FOR_UNTRUSTED_CALLER (1) and INTERFACESAFE_FOR_UNTRUSTED_DATA
  // (2); enabling only 1 is then reported back as set.
  CHECK_EQ(safety->SetInterfaceSafetyOptions(kThisBuild.iid, 3, 1), S_OK);
  CHECK_EQ(safety->GetInterfaceSafetyOptions(kThisBuild.iid, &supported, &enabled), S_OK);
  CHECK_EQ(supported, 3u);
  CHECK_EQ(enabled, 1u);
  ComPtr<ISupportErrorInfo> errors;
  // S_OK for the dual interface tells clients they may read IErrorInfo after a failed call.
  CHECK_EQ(safety.As(&errors), S_OK);
  if (errors) CHECK_EQ(errors->InterfaceSupportsErrorInfo(kThisBuild.iid), S_OK);
}

}  // namespace

int main(int argc, char** argv) {
  // Both modes need a DLL path; registered also needs the port, checked below.
  if (argc < 3) {
    std::printf("usage: shell_client_test registered DLL_PATH PORT | typelib32 DLL_PATH\n");
    return 2;
  }
  const std::string mode = argv[1];
  const std::string path_bytes = argv[2];
  // Widens byte by byte, so each byte of the path becomes one character.
  const std::wstring dll_path(path_bytes.begin(), path_bytes.end());
  // COM must be initialized before any creation or type-library call.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // registered without a port falls through to the usage message.
  if (mode == "registered" && argc == 4) {
    RegistryKeysAreWritten();
    RegisteredTypeLibrary();
    // atol yields 0 for text that is not a number.
    VirtualTableCalls(std::atol(argv[3]));
    LateBoundCalls();
    ObjectSafety();
  } else if (mode == "typelib32") {
    TypeLibraryOf32BitBuild(dll_path);
  } else {
    std::printf("usage: shell_client_test registered DLL_PATH PORT | typelib32 DLL_PATH\n");
    return 2;
  }
  CoUninitialize();
  return Finish("shell_client_test");
}

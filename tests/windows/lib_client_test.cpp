// SPDX-License-Identifier: Apache-2.0
// LTarskHIDLock64.dll or, built 32-bit, LTarskHIDLock.dll as an application
// uses it: loaded by name, every export bound by name and called in its
// calling convention, texts as the platform's BSTRs. Ownership is
// watched through the task allocator (a malloc spy, with oleaut32's string
// cache off): result variables are freed and replaced, arguments are left
// alone, "unchanged" means the very same string. Runs against the harness's
// virtual keys (run_wine_tests.sh) and writes addresses 300 to 331 of the
// second; run as
//   lib_client_test DLL_FOLDER
#include <windows.h>
#include <objidl.h>
#include <oleauto.h>

#include <cstdio>
#include <string>

#include "checks.h"
#include "com_test_support.h"

using namespace dedi::wintest;

namespace {

// ---- the exports, bound by name ---------------------------------------------------

// The exports' convention: WINAPI (stdcall) on 32-bit, the platform's only
// one on 64-bit. _SetSecret and _ClearSecret differ (CallInRegisters).
using Void = void(WINAPI*)();
using Number = unsigned int(WINAPI*)();
using Text = void(WINAPI*)(BSTR*);
using TakeText = void(WINAPI*)(BSTR);
using GetPid = void(WINAPI*)(BSTR*, BSTR, BSTR);
using GetDataByte = unsigned int(WINAPI*)(BSTR, BSTR, unsigned int);
using SetDataByte = void(WINAPI*)(BSTR, BSTR, unsigned int, unsigned int);
using GetDataChar = void(WINAPI*)(BSTR*, BSTR, BSTR, unsigned int);
using SetDataChar = void(WINAPI*)(BSTR, BSTR, unsigned int, BSTR);
using GetBlock = void(WINAPI*)(BSTR*, BSTR, BSTR, unsigned int, unsigned int);
using SetDataBlockStr = void(WINAPI*)(BSTR, BSTR, unsigned int, unsigned int, BSTR, BSTR);
using SetDataHexBlock = void(WINAPI*)(BSTR, BSTR, unsigned int, unsigned int, BSTR);
using Cipher = void(WINAPI*)(BSTR*, BSTR, BSTR, BSTR, unsigned int);
using Convert = void(WINAPI*)(BSTR*, BSTR, unsigned int, BSTR);
using ConvertTwoSeparators = void(WINAPI*)(BSTR*, BSTR, unsigned int, BSTR, BSTR);
using ConvertNoSeparator = void(WINAPI*)(BSTR*, BSTR, unsigned int);

constexpr bool k32Bit = sizeof(void*) == 4;
constexpr const wchar_t* kLibraryName = k32Bit ? L"LTarskHIDLock.dll" : L"LTarskHIDLock64.dll";

HMODULE library = nullptr;

template <typename F>
F Bind(const char* name) {
  FARPROC address = GetProcAddress(library, name);
  if (!address) Fail(__FILE__, __LINE__, std::string("no export ") + name);
  // Through void (*)(), the type that converts to any function type.
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(address));
}

// ---- _SetSecret and _ClearSecret -------------------------------------------------

#if defined(__i386__)
// A caller written for their 32-bit convention: the first argument in EAX,
// the second in EDX, nothing of theirs on the stack, the caller's stack left
// as it was (a plain ret). Two decoys sit where a stack convention would
// look for arguments, so a function that read the stack, or took the
// registers the other way round, fails the key checks. Returns how far the
// call moved the stack pointer: 0 when the function left it alone.
extern "C" int CallInRegisters(FARPROC function, BSTR eax, BSTR edx, BSTR decoy1, BSTR decoy2);
asm(R"(
  .text
  .globl _CallInRegisters
_CallInRegisters:
  pushl %esi
  movl %esp, %esi
  pushl 24(%esi)
  pushl 20(%esi)
  movl 12(%esi), %eax
  movl 16(%esi), %edx
  call *8(%esi)
  addl $8, %esp
  movl %esi, %eax
  subl %esp, %eax
  movl %esi, %esp
  popl %esi
  ret
)");
#endif

// _SetSecret(CurrKey, NewKey); on 32-bit with decoys of the other order.
void CallSetSecret(FARPROC function, BSTR current, BSTR replacement) {
#if defined(__i386__)
  CHECK_EQ(CallInRegisters(function, current, replacement, replacement, current), 0);
#else
  reinterpret_cast<void (*)(BSTR, BSTR)>(reinterpret_cast<void (*)()>(function))(current, replacement);
#endif
}

// _ClearSecret(CurrKey); on 32-bit `decoy` sits in EDX and on the stack.
void CallClearSecret(FARPROC function, BSTR current, [[maybe_unused]] BSTR decoy) {
#if defined(__i386__)
  CHECK_EQ(CallInRegisters(function, current, decoy, decoy, decoy), 0);
#else
  reinterpret_cast<void (*)(BSTR)>(reinterpret_cast<void (*)()>(function))(current);
#endif
}

// ---- watching the task allocator ---------------------------------------------------

// Counts the blocks the task allocator hands out and takes back: every BSTR
// is one such block. (A COM interface has no destructor in its virtual
// table; this object is static.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class AllocationCounter final : public IMallocSpy {
 public:
  long live() const { return live_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IMallocSpy)) {
      *object = static_cast<IMallocSpy*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  SIZE_T STDMETHODCALLTYPE PreAlloc(SIZE_T size) override { return size; }
  void* STDMETHODCALLTYPE PostAlloc(void* block) override {
    if (block) ++live_;
    return block;
  }
  void* STDMETHODCALLTYPE PreFree(void* block, BOOL /*spyed*/) override {
    if (block) --live_;
    return block;
  }
  void STDMETHODCALLTYPE PostFree(BOOL /*spyed*/) override {}
  SIZE_T STDMETHODCALLTYPE PreRealloc(void* block, SIZE_T size, void** new_block, BOOL /*spyed*/) override {
    *new_block = block;
    return size;
  }
  void* STDMETHODCALLTYPE PostRealloc(void* block, BOOL /*spyed*/) override { return block; }
  void* STDMETHODCALLTYPE PreGetSize(void* block, BOOL /*spyed*/) override { return block; }
  SIZE_T STDMETHODCALLTYPE PostGetSize(SIZE_T size, BOOL /*spyed*/) override { return size; }
  void* STDMETHODCALLTYPE PreDidAlloc(void* block, BOOL /*spyed*/) override { return block; }
  int STDMETHODCALLTYPE PostDidAlloc(void* /*block*/, BOOL /*spyed*/, int actual) override { return actual; }
  void STDMETHODCALLTYPE PreHeapMinimize() override {}
  void STDMETHODCALLTYPE PostHeapMinimize() override {}

 private:
  long live_ = 0;
};
#pragma GCC diagnostic pop

AllocationCounter counter;

// ---- the checks ------------------------------------------------------------------------

const Bstr kVid(L"10.20.30.40");
const Bstr kPwd(L"0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0");

void ConversionsWithoutInit() {
  const auto hex_to_text = Bind<ConvertNoSeparator>("_ConvHEXStringToString");
  const auto text_to_dotted = Bind<Convert>("_ConvStringToDelimiteredString");
  const auto dotted_to_text = Bind<Convert>("_ConvDelimiteredStringToString");
  const auto hex_to_dotted = Bind<Convert>("_ConvHexStringToDelimiteredString");
  const auto dotted_to_hex = Bind<ConvertTwoSeparators>("_ConvDelimiteredStringToHexString");
  const auto text_to_hex = Bind<Convert>("_ConvStringToHEXString");
  const auto errno_of = Bind<Number>("_Get_ErrNo");
  if (!hex_to_text || !text_to_dotted || !dotted_to_text || !hex_to_dotted || !dotted_to_hex || !text_to_hex) return;

  Bstr result;
  hex_to_text(result.out(), Bstr(L"41 42 43").get(), 2);
  CHECK_EQ(result.text(), std::u16string(u"AB"));
  text_to_dotted(result.out(), Bstr(L"AB").get(), 4, Bstr(L".").get());
  CHECK_EQ(result.text(), std::u16string(u"65.66.0.0"));
  dotted_to_text(result.out(), Bstr(L"65.66.67").get(), 0, Bstr(L".").get());
  CHECK_EQ(result.text(), std::u16string(u"ABC"));
  hex_to_dotted(result.out(), Bstr(L"0A-1B-2C-3D").get(), 4, Bstr(L".").get());
  CHECK_EQ(result.text(), std::u16string(u"10.27.44.61"));
  dotted_to_hex(result.out(), Bstr(L"10.27").get(), 4, Bstr(L".").get(), Bstr(L"-").get());
  CHECK_EQ(result.text(), std::u16string(u"0A-1B-00-00"));
  text_to_hex(result.out(), Bstr(L"AB").get(), 0, Bstr(L" ").get());
  CHECK_EQ(result.text(), std::u16string(u"41 42"));
  // The ANSI code page (windows-1252 here): U+20AC is byte 128.
  text_to_dotted(result.out(), Bstr(L"\u20AC").get(), 1, Bstr(L".").get());
  CHECK_EQ(result.text(), std::u16string(u"128"));

  // A conversion that cannot read its input leaves the variable exactly as it was.
  BSTR* variable = result.out();
  *variable = SysAllocString(L"kept");
  const BSTR before = *variable;
  const long live = counter.live();
  hex_to_dotted(variable, Bstr(L"0A1B").get(), 5, Bstr(L".").get());
  CHECK(*variable == before);
  CHECK_EQ(counter.live(), live);
  CHECK_EQ(errno_of(), 0u);
}

void OwnershipOfResults() {
  const auto err_descr = Bind<Text>("_Get_ErrDescr");
  const auto err_descr_fa = Bind<Text>("_Get_ErrDescrFA");
  const auto curr_name = Bind<Text>("_Get_CurrDevName");
  const auto select = Bind<TakeText>("_SelectDevice");
  const auto errno_of = Bind<Number>("_Get_ErrNo");
  if (!err_descr || !err_descr_fa || !curr_name || !select) return;

  // Before _Init: no registry, no fault, error 1.
  select(nullptr);
  CHECK_EQ(errno_of(), 1u);

  // A result replaces what the variable held: the old string is freed.
  BSTR variable = SysAllocString(L"old text");
  long live = counter.live();
  err_descr(&variable);
  CHECK_EQ(Bstr16(variable), std::u16string(u"Device not found"));
  CHECK_EQ(counter.live(), live);  // one freed, one made
  err_descr_fa(&variable);
  CHECK(SysStringLen(variable) > 0);
  CHECK_EQ(errno_of(), 1u);  // the texts leave the number alone
  // An empty result is NULL, and the old string is gone too.
  live = counter.live();
  curr_name(&variable);
  CHECK(variable == nullptr);
  CHECK_EQ(counter.live(), live - 1);

  // Arguments are read, never freed or changed.
  const Bstr argument(L"10.27.44.61");
  live = counter.live();
  select(argument.get());
  CHECK_EQ(counter.live(), live);
  CHECK_EQ(argument.text(), std::u16string(u"10.27.44.61"));
}

void RegistryExports() {
  const auto init = Bind<Void>("_Init");
  const auto count = Bind<Number>("_GetDeviceCount");
  const auto first = Bind<Void>("_GetFirstDevice");
  const auto next = Bind<Void>("_GetNextDevice");
  const auto select = Bind<TakeText>("_SelectDevice");
  const auto curr_name = Bind<Text>("_Get_CurrDevName");
  const auto curr_ver = Bind<Text>("_Get_CurrDevVer");
  const auto curr_serial = Bind<Text>("_Get_CurrDevSerial");
  const auto sel_name = Bind<Text>("_Get_SelectedDevName");
  const auto sel_ver = Bind<Text>("_Get_SelectedDevVer");
  const auto sel_serial = Bind<Text>("_Get_SelectedDevSerial");
  const auto errno_of = Bind<Number>("_Get_ErrNo");
  const auto block = Bind<GetBlock>("_GetDataBlockStr");
  if (!init || !count || !first || !next || !curr_name || !curr_ver || !curr_serial || !sel_name || !sel_ver ||
      !sel_serial || !block) {
    return;
  }
  init();
  CHECK_EQ(count(), 2u);
  Bstr text;
  curr_name(text.out());
  CHECK(text.is_null());  // no cursor before _GetFirstDevice
  first();
  CHECK_EQ(errno_of(), 0u);
  curr_serial(text.out());
  CHECK_EQ(text.text(), std::u16string(u"10.27.44.61"));
  next();
  curr_name(text.out());
  CHECK_EQ(text.text(), std::u16string(u"Tarsk HID Dedi with Data"));
  curr_ver(text.out());
  CHECK_EQ(text.text(), std::u16string(u"15.1DP"));
  next();
  CHECK_EQ(errno_of(), 1u);

  // The gate: nothing selected, error 132, the variable untouched.
  BSTR variable = SysAllocString(L"mine");
  const BSTR before = variable;
  block(&variable, kVid.get(), kPwd.get(), 300, 4);
  CHECK_EQ(errno_of(), 132u);
  CHECK(variable == before);
  SysFreeString(variable);

  select(Bstr(L"11223344AABBCCDD").get());
  CHECK_EQ(errno_of(), 0u);
  sel_serial(text.out());
  CHECK_EQ(text.text(), std::u16string(u"17.34.51.68.170.187.204.221"));
  sel_name(text.out());
  CHECK_EQ(text.text(), std::u16string(u"Tarsk HID Dedi with Data"));
  sel_ver(text.out());
  CHECK_EQ(text.text(), std::u16string(u"15.1DP"));
}

void DeviceExports() {
  const auto errno_of = Bind<Number>("_Get_ErrNo");
  const auto ready = Bind<Void>("_GetDeviceReady");
  const auto status = Bind<Void>("_GetDeviceStatus");
  const auto memory_size = Bind<Number>("_GetMemorySize");
  const auto memory_size_ex = Bind<Text>("_GetMemorySizeEx");
  const auto serial = Bind<Text>("_GetSerial");
  const auto brief_serial = Bind<Text>("_GetBriefSerial");
  const auto version = Bind<Text>("_GetVersion");
  const auto pid = Bind<GetPid>("_GetPid");
  const auto get_byte = Bind<GetDataByte>("_GetDataByte");
  const auto set_byte = Bind<SetDataByte>("_SetDataByte");
  const auto get_char = Bind<GetDataChar>("_GetDataChar");
  const auto set_char = Bind<SetDataChar>("_SetDataChar");
  const auto get_block = Bind<GetBlock>("_GetDataBlockStr");
  const auto set_block = Bind<SetDataBlockStr>("_SetDataBlockStr");
  const auto get_hex = Bind<GetBlock>("_GetDataHexBlock");
  const auto set_hex = Bind<SetDataHexBlock>("_SetDataHexBlock");
  const auto encrypt = Bind<Cipher>("_GetEncryption");
  const auto decrypt = Bind<Cipher>("_GetDecryption");
  const auto set_secret = Bind<FARPROC>("_SetSecret");
  const auto clear_secret = Bind<FARPROC>("_ClearSecret");
  const auto finalize = Bind<Void>("_Finalize");
  if (!ready || !status || !memory_size || !memory_size_ex || !serial || !brief_serial || !version || !pid ||
      !get_byte || !set_byte || !get_char || !set_char || !get_block || !set_block || !get_hex || !set_hex ||
      !encrypt || !decrypt || !set_secret || !clear_secret || !finalize) {
    return;
  }
  Bstr text;
  ready();
  CHECK_EQ(errno_of(), 0u);
  status();
  CHECK_EQ(errno_of(), 0u);
  CHECK_EQ(memory_size(), 400u);
  memory_size_ex(text.out());
  CHECK_EQ(text.text(), std::u16string(u"400 Bytes (Ansi only)"));
  serial(text.out());
  CHECK_EQ(text.text(), std::u16string(u"17.34.51.68.170.187.204.221"));
  brief_serial(text.out());
  CHECK_EQ(text.text(), std::u16string(u"170.187.204.221"));
  version(text.out());
  CHECK_EQ(text.text(), std::u16string(u"15.1"));
  pid(text.out(), kVid.get(), kPwd.get());
  CHECK_EQ(text.text(), std::u16string(u"0.0.0.0"));

  set_block(kVid.get(), kPwd.get(), 300, 10, Bstr(L"Dedi").get(), Bstr(L"-").get());
  CHECK_EQ(errno_of(), 0u);
  get_block(text.out(), kVid.get(), kPwd.get(), 300, 10);
  CHECK_EQ(text.text(), std::u16string(u"Dedi------"));
  set_hex(kVid.get(), kPwd.get(), 310, 2, Bstr(L"C0DE").get());
  get_hex(text.out(), kVid.get(), kPwd.get(), 310, 2);
  CHECK_EQ(text.text(), std::u16string(u"C0DE"));
  set_byte(kVid.get(), kPwd.get(), 312, 0x1FF);  // only the low 8 bits count
  CHECK_EQ(get_byte(kVid.get(), kPwd.get(), 312), 0xFFu);
  set_char(kVid.get(), kPwd.get(), 313, Bstr(L"q").get());
  get_char(text.out(), kVid.get(), kPwd.get(), 313);
  CHECK_EQ(text.text(), std::u16string(u"q"));

  // A device error: the number, and the variable left as it was.
  BSTR variable = SysAllocString(L"mine");
  const BSTR before = variable;
  get_block(&variable, Bstr(L"10.20.30.41").get(), kPwd.get(), 300, 4);
  CHECK_EQ(errno_of(), 12u);
  CHECK(variable == before);
  SysFreeString(variable);
  encrypt(text.out(), kVid.get(), kPwd.get(), Bstr(L"1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16").get(), 1);
  CHECK_EQ(errno_of(), 51u);
  decrypt(text.out(), kVid.get(), kPwd.get(), Bstr(L"1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16").get(), 1);
  CHECK_EQ(errno_of(), 51u);

  // Which argument is which: a swap would compare 5.6.7.8 with the stored
  // 0.0.0.0 (18), and the clears only match the new secret.
  const Bstr no_secret(L"0.0.0.0");
  const Bstr secret(L"5.6.7.8");
  const Bstr wrong(L"1.1.1.1");
  CallSetSecret(set_secret, no_secret.get(), secret.get());
  CHECK_EQ(errno_of(), 0u);
  CallClearSecret(clear_secret, wrong.get(), secret.get());
  CHECK_EQ(errno_of(), 18u);
  CallClearSecret(clear_secret, secret.get(), wrong.get());
  CHECK_EQ(errno_of(), 0u);
  CallSetSecret(set_secret, secret.get(), wrong.get());
  CHECK_EQ(errno_of(), 18u);  // cleared: the current secret is 0.0.0.0 again

  finalize();
  ready();
  CHECK_EQ(errno_of(), 1u);  // no registry after _Finalize
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::printf("usage: lib_client_test DLL_FOLDER\n");
    return 2;
  }
  // oleaut32 keeps freed strings for reuse unless OANOCACHE was set when it
  // loaded; the count must see every free.
  if (GetEnvironmentVariableW(L"OANOCACHE", nullptr, 0) == 0) {
    std::printf("lib_client_test needs OANOCACHE=1 in its environment\n");
    return 2;
  }
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  CHECK_EQ(CoRegisterMallocSpy(&counter), S_OK);

  const std::string folder = argv[1];
  SetDllDirectoryA(folder.c_str());
  library = LoadLibraryW(kLibraryName);
  CHECK(library != nullptr);
  if (library) {
    ConversionsWithoutInit();
    OwnershipOfResults();
    RegistryExports();
    DeviceExports();
  }
  CoRevokeMallocSpy();
  CoUninitialize();
  return Finish("lib_client_test");
}

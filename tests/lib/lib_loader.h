// SPDX-License-Identifier: Apache-2.0
/* The library loaded at run time with dlopen, as applications written in
   other languages load it: every export looked up by name. */
#ifndef DEDI_TESTS_LIB_LOADER_H
#define DEDI_TESTS_LIB_LOADER_H

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "LTarskHIDLock.h"

// One function pointer per export of the loaded library, filled by library_load; handle is the
// dlopen handle and becomes NULL after library_unload. The symbols are bound by raw memcpy with no
// type check, so each field's type must match its export's signature exactly.
struct Library {
  void *handle;
  // The BSTR functions are looked up in the loaded library like the others, so the test allocates
  // and frees its strings through that same library.
  BSTR (*SysAllocString)(const OLECHAR *);
  BSTR (*SysAllocStringLen)(const OLECHAR *, unsigned int);
  void (*SysFreeString)(BSTR);
  unsigned int (*SysStringLen)(BSTR);
  // Fields drop the leading underscore of the export name: Init is bound to "_Init" and the others
  // follow the same pattern.
  void (*Init)(void);
  void (*Finalize)(void);
  unsigned int (*GetDeviceCount)(void);
  void (*GetFirstDevice)(void);
  void (*GetNextDevice)(void);
  void (*SelectDevice)(BSTR);
  void (*Get_CurrDevName)(BSTR *);
  void (*Get_CurrDevVer)(BSTR *);
  void (*Get_CurrDevSerial)(BSTR *);
  void (*Get_SelectedDevName)(BSTR *);
  void (*Get_SelectedDevVer)(BSTR *);
  void (*Get_SelectedDevSerial)(BSTR *);
  // The tests read this after nearly every call to learn how the previous call ended.
  unsigned int (*Get_ErrNo)(void);
  void (*Get_ErrDescr)(BSTR *);
  void (*Get_ErrDescrFA)(BSTR *);
  void (*GetDeviceReady)(void);
  void (*GetDeviceStatus)(void);
  unsigned int (*GetMemorySize)(void);
  void (*GetMemorySizeEx)(BSTR *);
  void (*GetSerial)(BSTR *);
  void (*GetBriefSerial)(BSTR *);
  void (*GetVersion)(BSTR *);
  void (*GetPid)(BSTR *, BSTR, BSTR);
  unsigned int (*GetDataByte)(BSTR, BSTR, unsigned int);
  void (*SetDataByte)(BSTR, BSTR, unsigned int, unsigned int);
  void (*GetDataChar)(BSTR *, BSTR, BSTR, unsigned int);
  void (*SetDataChar)(BSTR, BSTR, unsigned int, BSTR);
  void (*GetDataBlockStr)(BSTR *, BSTR, BSTR, unsigned int, unsigned int);
  void (*SetDataBlockStr)(BSTR, BSTR, unsigned int, unsigned int, BSTR, BSTR);
  void (*GetDataHexBlock)(BSTR *, BSTR, BSTR, unsigned int, unsigned int);
  void (*SetDataHexBlock)(BSTR, BSTR, unsigned int, unsigned int, BSTR);
  void (*GetEncryption)(BSTR *, BSTR, BSTR, BSTR, unsigned int);
  void (*GetDecryption)(BSTR *, BSTR, BSTR, BSTR, unsigned int);
  void (*SetSecret)(BSTR, BSTR);
  void (*ClearSecret)(BSTR);
  // Looked up like the others, so a library lacking this export fails to load.
  void (*ConvHexStringToDelimiteredString)(BSTR *, BSTR, unsigned int, BSTR);
};

/* Object pointers and function pointers differ in ISO C; POSIX guarantees
   that dlsym's result converts, through this union. */
static int library_symbol(void *handle, const char *name, void *function_pointer_address, size_t size) {
  union {
    void *object;
    void (*function)(void);
  } symbol;
  // A NULL result means the name is not exported; dlerror then gives the reason text.
  symbol.object = dlsym(handle, name);
  if (!symbol.object) {
    fprintf(stderr, "missing export %s: %s\n", name, dlerror());
    return 0;
  }
  // Copies only `size` bytes, the width of the destination field, taken from the function member
  // of the union.
  memcpy(function_pointer_address, &symbol.function, size);
  return 1;
}

// The macro expects a local `ok` in scope and ANDs each result into it. Every export is therefore
// tried, and every missing one is printed, before library_load returns 0.
#define LIBRARY_SYMBOL(lib, field, name) ok &= library_symbol((lib)->handle, name, &(lib)->field, sizeof (lib)->field)

/* Loads the library at `path`; 0 when it or one of its exports is missing. */
static int library_load(struct Library *lib, const char *path) {
  // RTLD_NOW resolves the library's own undefined symbols now, so a missing dependency fails here
  // and not at the first call. RTLD_LOCAL keeps its symbols out of the global namespace.
  lib->handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!lib->handle) {
    fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
    return 0;
  }
  int ok = 1;
  LIBRARY_SYMBOL(lib, SysAllocString, "SysAllocString");
  LIBRARY_SYMBOL(lib, SysAllocStringLen, "SysAllocStringLen");
  LIBRARY_SYMBOL(lib, SysFreeString, "SysFreeString");
  LIBRARY_SYMBOL(lib, SysStringLen, "SysStringLen");
  LIBRARY_SYMBOL(lib, Init, "_Init");
  LIBRARY_SYMBOL(lib, Finalize, "_Finalize");
  LIBRARY_SYMBOL(lib, GetDeviceCount, "_GetDeviceCount");
  LIBRARY_SYMBOL(lib, GetFirstDevice, "_GetFirstDevice");
  LIBRARY_SYMBOL(lib, GetNextDevice, "_GetNextDevice");
  LIBRARY_SYMBOL(lib, SelectDevice, "_SelectDevice");
  LIBRARY_SYMBOL(lib, Get_CurrDevName, "_Get_CurrDevName");
  LIBRARY_SYMBOL(lib, Get_CurrDevVer, "_Get_CurrDevVer");
  LIBRARY_SYMBOL(lib, Get_CurrDevSerial, "_Get_CurrDevSerial");
  LIBRARY_SYMBOL(lib, Get_SelectedDevName, "_Get_SelectedDevName");
  LIBRARY_SYMBOL(lib, Get_SelectedDevVer, "_Get_SelectedDevVer");
  LIBRARY_SYMBOL(lib, Get_SelectedDevSerial, "_Get_SelectedDevSerial");
  LIBRARY_SYMBOL(lib, Get_ErrNo, "_Get_ErrNo");
  LIBRARY_SYMBOL(lib, Get_ErrDescr, "_Get_ErrDescr");
  LIBRARY_SYMBOL(lib, Get_ErrDescrFA, "_Get_ErrDescrFA");
  LIBRARY_SYMBOL(lib, GetDeviceReady, "_GetDeviceReady");
  LIBRARY_SYMBOL(lib, GetDeviceStatus, "_GetDeviceStatus");
  LIBRARY_SYMBOL(lib, GetMemorySize, "_GetMemorySize");
  LIBRARY_SYMBOL(lib, GetMemorySizeEx, "_GetMemorySizeEx");
  LIBRARY_SYMBOL(lib, GetSerial, "_GetSerial");
  LIBRARY_SYMBOL(lib, GetBriefSerial, "_GetBriefSerial");
  LIBRARY_SYMBOL(lib, GetVersion, "_GetVersion");
  LIBRARY_SYMBOL(lib, GetPid, "_GetPid");
  LIBRARY_SYMBOL(lib, GetDataByte, "_GetDataByte");
  LIBRARY_SYMBOL(lib, SetDataByte, "_SetDataByte");
  LIBRARY_SYMBOL(lib, GetDataChar, "_GetDataChar");
  LIBRARY_SYMBOL(lib, SetDataChar, "_SetDataChar");
  LIBRARY_SYMBOL(lib, GetDataBlockStr, "_GetDataBlockStr");
  LIBRARY_SYMBOL(lib, SetDataBlockStr, "_SetDataBlockStr");
  LIBRARY_SYMBOL(lib, GetDataHexBlock, "_GetDataHexBlock");
  LIBRARY_SYMBOL(lib, SetDataHexBlock, "_SetDataHexBlock");
  LIBRARY_SYMBOL(lib, GetEncryption, "_GetEncryption");
  LIBRARY_SYMBOL(lib, GetDecryption, "_GetDecryption");
  LIBRARY_SYMBOL(lib, SetSecret, "_SetSecret");
  LIBRARY_SYMBOL(lib, ClearSecret, "_ClearSecret");
  LIBRARY_SYMBOL(lib, ConvHexStringToDelimiteredString, "_ConvHexStringToDelimiteredString");
  return ok;
}

// Once dlclose has run, the pointers in the struct may refer to unmapped code, so main makes every
// call through L, including free_made and Finalize, before this. Resetting handle makes a second
// call do nothing.
static void library_unload(struct Library *lib) {
  if (lib->handle) dlclose(lib->handle);
  lib->handle = NULL;
}

#endif

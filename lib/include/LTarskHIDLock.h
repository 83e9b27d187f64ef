// SPDX-License-Identifier: Apache-2.0
/*
 * LTarskHIDLock: plain C functions for Tarsk HID Dedi keys.
 *
 * Usage in short:
 *
 *     _Init();                               once per process
 *     _GetFirstDevice();                     walk the keys plugged in
 *     while (_Get_ErrNo() == 0) {
 *         _Get_CurrDevSerial(&serial);       ... name, version ...
 *         _GetNextDevice();
 *     }
 *     _SelectDevice(serial);                 choose one key
 *     _GetDataBlockStr(&text, vid, pwd, 0, 16);
 *     if (_Get_ErrNo() != 0) ...             every call reports here
 *     _Finalize();                           once, at the end
 *
 * Error reporting
 *
 *     No function returns a status. Every call that can fail writes one
 *     process-wide error number; read it with _Get_ErrNo() afterwards and its
 *     text with _Get_ErrDescr() (English) or _Get_ErrDescrFA() (Farsi).
 *     0 means success; a failed call never resets it to 0. The queries of
 *     names, versions, serials and error texts, and the six conversions,
 *     never change it.
 *
 * Texts
 *
 *     Texts cross this interface as BSTR strings: UTF-16 code units preceded
 *     by a 4-byte length (in bytes, not counting the terminating zero unit),
 *     the pointer pointing at the first unit. Make them with SysAllocString()
 *     or SysAllocStringLen() and free them with SysFreeString(); the length
 *     is read from the prefix, so a plain zero-terminated array is NOT a
 *     valid argument.
 *
 *     Text arguments: the library copies them on entry and never frees or
 *     changes them. A NULL pointer is the empty text.
 *
 *     Text results: the first argument is the address of the caller's own
 *     BSTR variable, holding NULL or a string the caller owns. The library
 *     frees what the variable holds and stores the result there; an empty
 *     result is stored as NULL. The caller owns the result and frees it with
 *     SysFreeString(). Where a function says "left unchanged", the variable
 *     keeps exactly what it held (no free, no store). A NULL address is
 *     accepted and the result is dropped.
 *
 * Numbers
 *
 *     Numbers travel in plain unsigned int slots. Arguments documented as
 *     16-bit or 8-bit use only their low 16 or 8 bits; results documented
 *     as 16-bit or 8-bit are zero-extended.
 *
 * Credentials
 *
 *     sVID is the vendor code as four dotted decimal bytes ("10.20.30.40"),
 *     sPWD a password as sixteen dotted decimal bytes. Items that are not
 *     numbers from 0 to 255 count as 0, missing items as 0.
 *
 * Start and end
 *
 *     Nothing happens when the library is loaded or unloaded. _Init() creates
 *     the process's key registry, _Finalize() destroys it. Calling _Init()
 *     again while a registry exists keeps that registry with its selection
 *     and cursor (so several components of one program may each call it);
 *     one _Finalize() ends it for all of them.
 *
 *     Without a registry (before _Init(), after _Finalize()) no call faults:
 *     calls that would list, select or talk to a key set error 1 ("Device
 *     not found") and leave their result variable unchanged; name, version
 *     and serial queries store NULL; the conversions and the error queries
 *     work as always.
 *
 * Threads
 *
 *     Any thread may call any function: the library runs one call at a time
 *     (a process-wide lock around every call, _Init() and _Finalize()
 *     included). The registry, the selection, the cursor and the error
 *     number stay shared by the whole process, so a thread that needs the
 *     error number of its own call must keep other threads from calling in
 *     between. Device traffic of all threads and processes of one user is
 *     serialised too (Linux: a lock file in $XDG_RUNTIME_DIR; Windows: a
 *     named event), released when its holder dies.
 *
 * Keys
 *
 *     Real keys are reached through the system's HID driver (hidraw on
 *     Linux). Only in development builds of the library, when the
 *     environment variable DEDI_EMULATOR names an emulator daemon
 *     (unix:/path or tcp:127.0.0.1:PORT) at _Init(), its virtual keys are
 *     used instead; the library users install ignores it.
 *
 * Windows
 *
 *     LTarskHIDLock.dll (32-bit) and LTarskHIDLock64.dll (64-bit) export
 *     the functions below under exactly these names. Link the import library
 *     of the program's bitness (MinGW: -lLTarskHIDLock or -lLTarskHIDLock64;
 *     Microsoft's linker: LTarskHIDLock.lib or LTarskHIDLock64.lib) and
 *     oleaut32: on Windows the texts are the system's BSTRs, made and freed
 *     with oleaut32's SysAllocString() family (this header includes
 *     <oleauto.h> for them; the DLL exports no allocator of its own).
 *
 *     The 32-bit DLL uses __stdcall (the callee removes its arguments),
 *     declared on every function below, with two exceptions: _SetSecret and
 *     _ClearSecret take their first argument in EAX and their second in
 *     EDX, nothing on the stack, and return with a plain ret. GCC and Clang
 *     callers get that from the declarations (regparm(2)). Compilers and
 *     languages that cannot pass arguments in registers (Microsoft's C
 *     compiler among them) do not see those two declarations, so a call
 *     with the wrong convention cannot compile; they call the two through a
 *     few lines of assembly,
 *
 *         mov  eax, CurrKey
 *         mov  edx, NewKey          ; _ClearSecret: EAX only
 *         call _SetSecret           ; nothing to remove from the stack
 *
 *     or use the members SetSecret and ClearSecret of the automation object
 *     clsHIDLock (XTarskHIDLock.dll), which take ordinary arguments. The
 *     64-bit DLL has the platform's single convention for every function.
 */
#ifndef LTARSKHIDLOCK_H
#define LTARSKHIDLOCK_H

#if defined(_WIN32)

/* BSTR, OLECHAR and the string allocator are the system's. */
#include <windows.h>
#include <oleauto.h>

#define LTHL_EXPORT
#define LTHL_CALL __stdcall
#if defined(_M_IX86) || defined(__i386__)
#if defined(__GNUC__)
#define LTHL_IN_REGISTERS __attribute__((regparm(2)))
#else
/* See "Windows" above: no declaration of _SetSecret and _ClearSecret. */
#define LTHL_NO_REGISTER_CALLS
#endif
#else
#define LTHL_IN_REGISTERS
#endif

#else /* not _WIN32 */

#include <stdint.h>

#if defined(__GNUC__)
#define LTHL_EXPORT __attribute__((visibility("default")))
#else
#define LTHL_EXPORT
#endif
#define LTHL_CALL
#define LTHL_IN_REGISTERS

#endif /* _WIN32 */

#ifdef __cplusplus
extern "C" {
#endif

#if !defined(_WIN32)

/** One UTF-16 code unit. */
typedef uint16_t OLECHAR;
/** A length-prefixed UTF-16 string; see "Texts" above. */
typedef OLECHAR *BSTR;

/* ------------------------------------------------------------------------
 * String allocator (on Windows: oleaut32's, declared by <oleauto.h>)
 * ------------------------------------------------------------------------ */

/** Copies the zero-terminated @p text into a new BSTR.
    Returns NULL when @p text is NULL or memory is short. */
LTHL_EXPORT BSTR SysAllocString(const OLECHAR *text);

/** A new BSTR of @p length units copied from @p text, or zero-filled when
    @p text is NULL. Returns NULL when memory is short. */
LTHL_EXPORT BSTR SysAllocStringLen(const OLECHAR *text, unsigned int length);

/** Frees a BSTR made by this allocator (or by the library). NULL is allowed. */
LTHL_EXPORT void SysFreeString(BSTR text);

/** Number of UTF-16 units of @p text, read from its prefix; 0 for NULL. */
LTHL_EXPORT unsigned int SysStringLen(BSTR text);

#endif /* !_WIN32 */

/* ------------------------------------------------------------------------
 * Start, end and errors
 * ------------------------------------------------------------------------ */

/** Creates the key registry; the keys plugged in now are listed at once.
    A second call while the registry exists keeps it (see "Start and end"). */
LTHL_EXPORT void LTHL_CALL _Init(void);

/** Destroys the key registry. Without one, nothing happens. */
LTHL_EXPORT void LTHL_CALL _Finalize(void);

/** The current error number (8-bit). Never changes it. */
LTHL_EXPORT unsigned int LTHL_CALL _Get_ErrNo(void);

/** English text of the current error number. Never changes the number. */
LTHL_EXPORT void LTHL_CALL _Get_ErrDescr(BSTR *result);

/** Farsi text of the current error number. Never changes the number. */
LTHL_EXPORT void LTHL_CALL _Get_ErrDescrFA(BSTR *result);

/* ------------------------------------------------------------------------
 * Listing and selecting keys
 *
 * The list holds the keys of product id 0x8AC8 first, then those of 0x8ACA.
 * It follows arrivals and removals: a change is applied at the start of the
 * next call. A rebuilt list does not move the cursor or the selection; a
 * device call then finds another serial at the selected index and fails
 * with 1 until the key is selected again.
 * ------------------------------------------------------------------------ */

/** Number of keys listed (16-bit). Leaves the error number unchanged
    (sets 1 when there is no registry). */
LTHL_EXPORT unsigned int LTHL_CALL _GetDeviceCount(void);

/** Puts the cursor on the first key; error 1 when no key is listed. */
LTHL_EXPORT void LTHL_CALL _GetFirstDevice(void);

/** Moves the cursor on; error 1 (and no cursor) past the last key or when
    no cursor was set. */
LTHL_EXPORT void LTHL_CALL _GetNextDevice(void);

/** Selects the key with serial @p SerialNo: hexadecimal digits exactly as
    the key reports them (case matters), or dotted decimal bytes as
    _Get_CurrDevSerial() gives them ("10.27.44.61" = "0A1B2C3D"). Error 1
    when no listed key has it; a failed selection drops the earlier one. */
LTHL_EXPORT void LTHL_CALL _SelectDevice(BSTR SerialNo);

/** Product string, version text ("9.2F") and dotted serial of the key under
    the cursor; NULL when there is none. Never change the error number. */
LTHL_EXPORT void LTHL_CALL _Get_CurrDevName(BSTR *result);
LTHL_EXPORT void LTHL_CALL _Get_CurrDevVer(BSTR *result);
LTHL_EXPORT void LTHL_CALL _Get_CurrDevSerial(BSTR *result);

/** The same three texts of the selected key; NULL when none is selected. */
LTHL_EXPORT void LTHL_CALL _Get_SelectedDevName(BSTR *result);
LTHL_EXPORT void LTHL_CALL _Get_SelectedDevVer(BSTR *result);
LTHL_EXPORT void LTHL_CALL _Get_SelectedDevSerial(BSTR *result);

/* ------------------------------------------------------------------------
 * Operations on the selected key
 *
 * With nothing selected every function below sets error 132 ("No device was
 * selected") and returns at once, leaving its result variable unchanged.
 * Other errors: 1 the selected key is gone or was replaced, 2 an argument
 * cannot be read, 3 the key did not answer, 8 another program held the key
 * for 20 s, 16 an unexpected fault, or the key's own status (11 access
 * denied, 12 wrong vendor code or password, 13/14/19 disabled/blocked, ...).
 * ------------------------------------------------------------------------ */

/** Error 0 when the key answers its readiness probe, else 8. */
LTHL_EXPORT void LTHL_CALL _GetDeviceReady(void);

/** Error 0 for a usable key, 19, 14 or 13 for a key that has disabled or
    blocked itself. */
LTHL_EXPORT void LTHL_CALL _GetDeviceStatus(void);

/** Size of the data memory in bytes (16-bit); 0 when the key did not answer. */
LTHL_EXPORT unsigned int LTHL_CALL _GetMemorySize(void);

/** The size as text, "400 Bytes (Ansi only)"; left unchanged on failure. */
LTHL_EXPORT void LTHL_CALL _GetMemorySizeEx(BSTR *result);

/** Full serial in dotted decimal ("0.0.0.10.11.12.13.14"); the brief form
    is the last four bytes; the version is "major.minor" of the key's
    release number. "0.0.0.0" ("0.0") with error 1 when the key is gone. */
LTHL_EXPORT void LTHL_CALL _GetSerial(BSTR *result);
LTHL_EXPORT void LTHL_CALL _GetBriefSerial(BSTR *result);
LTHL_EXPORT void LTHL_CALL _GetVersion(BSTR *result);

/** Product identity in dotted decimal; "0.0.0.0" on any failure. */
LTHL_EXPORT void LTHL_CALL _GetPid(BSTR *result, BSTR sVID, BSTR sPWD);

/** The byte at @p Address (16-bit); 255 when the key did not answer or
    nothing is selected. */
LTHL_EXPORT unsigned int LTHL_CALL _GetDataByte(BSTR sVID, BSTR sPWD, unsigned int Address);

/** Writes @p DataByte (8-bit) at @p Address (16-bit). */
LTHL_EXPORT void LTHL_CALL _SetDataByte(BSTR sVID, BSTR sPWD, unsigned int Address, unsigned int DataByte);

/** The byte at @p Index (16-bit) as a one-character text (codes 0 to 255);
    NULL when the key did not answer. */
LTHL_EXPORT void LTHL_CALL _GetDataChar(BSTR *result, BSTR sVID, BSTR sPWD, unsigned int Index);

/** Writes the low 8 bits of the first character of @p DataChar at @p Index.
    An empty @p DataChar writes nothing and sets 16. */
LTHL_EXPORT void LTHL_CALL _SetDataChar(BSTR sVID, BSTR sPWD, unsigned int Index, BSTR DataChar);

/** @p DataLen bytes (16-bit) from @p Start (16-bit) as characters of codes
    0 to 255; left unchanged on failure. */
LTHL_EXPORT void LTHL_CALL _GetDataBlockStr(BSTR *result, BSTR sVID, BSTR sPWD, unsigned int Start,
                                  unsigned int DataLen);

/** Writes @p DataLen characters of @p DataBlockStr (the low 8 bits of each)
    from @p Start, padded with the first character of @p defChar (a space
    when @p defChar is empty). On failure the reports before the failing
    one (ten bytes each) stay written. */
LTHL_EXPORT void LTHL_CALL _SetDataBlockStr(BSTR sVID, BSTR sPWD, unsigned int Start, unsigned int DataLen,
                                  BSTR DataBlockStr, BSTR defChar);

/** @p DataLen bytes from @p Start as 2 x DataLen upper-case hexadecimal
    digits without separators; left unchanged on failure. */
LTHL_EXPORT void LTHL_CALL _GetDataHexBlock(BSTR *result, BSTR sVID, BSTR sPWD, unsigned int Start,
                                  unsigned int DataLen);

/** Writes @p DataLen bytes given as hexadecimal digit pairs (no separators;
    padded with "00"). A pair that is not hexadecimal stops with error 2. */
LTHL_EXPORT void LTHL_CALL _SetDataHexBlock(BSTR sVID, BSTR sPWD, unsigned int Start, unsigned int DataLen,
                                  BSTR DataHEXBlock);

/** Encrypts (decrypts) a 16-byte block given as sixteen dotted decimal
    numbers with the key's stored AES key, @p Repetition (16-bit) times in a
    row; the result is dotted decimal too. Left unchanged on failure; error
    51 when the key holds no AES key. */
LTHL_EXPORT void LTHL_CALL _GetEncryption(BSTR *result, BSTR sVID, BSTR sPWD, BSTR sPData, unsigned int Repetition);
LTHL_EXPORT void LTHL_CALL _GetDecryption(BSTR *result, BSTR sVID, BSTR sPWD, BSTR sCData, unsigned int Repetition);

#if !defined(LTHL_NO_REGISTER_CALLS)
/** Replaces the key's 4-byte secret (dotted decimal) when @p CurrKey matches
    it, else error 18. "0.0.0.0" is no secret. 32-bit Windows: arguments in
    EAX and EDX (see "Windows" above). */
LTHL_EXPORT void LTHL_IN_REGISTERS _SetSecret(BSTR CurrKey, BSTR NewKey);

/** Sets the secret back to 0.0.0.0 when @p CurrKey matches it, else 18.
    32-bit Windows: the argument in EAX. */
LTHL_EXPORT void LTHL_IN_REGISTERS _ClearSecret(BSTR CurrKey);
#endif

/* ------------------------------------------------------------------------
 * Conversions between the text forms of byte strings
 *
 * They need no key and no _Init() and never change the error number. ALen
 * (16-bit) is a count, 0 meaning "as many as the input has". Where the
 * input holds an item that is not a number (a pair that is not
 * hexadecimal), the result variable is left unchanged. Empty input (NULL
 * or a text of length 0) differs from one conversion to the next; each
 * says what it does. An empty result is stored as NULL, as everywhere.
 * ------------------------------------------------------------------------ */

/** "AB", 4, "." -> "65.66.0.0" (bytes in the ANSI code page).
    Empty input: ALen zeros ("0.0.0" for 3), the empty result for ALen 0. */
LTHL_EXPORT void LTHL_CALL _ConvStringToDelimiteredString(BSTR *result, BSTR strCnv, unsigned int ALen, BSTR DSep);

/** "65.66.67", 0, "." -> "ABC"; a non-zero ALen k takes up to k + 1 items.
    Empty input or an empty DSep: the result variable is left unchanged. */
LTHL_EXPORT void LTHL_CALL _ConvDelimiteredStringToString(BSTR *result, BSTR strDCnv, unsigned int ALen, BSTR DSep);

/** "0A-1B-2C-3D", 4, "." -> "10.27.44.61"; unchanged when ALen exceeds the
    pairs given. " ", "-", "." and "," in the input are ignored.
    Empty input: the empty result for ALen 0, else left unchanged. */
LTHL_EXPORT void LTHL_CALL _ConvHexStringToDelimiteredString(BSTR *result, BSTR strHCnv, unsigned int ALen, BSTR DSep);

/** "10.27", 4, ".", "-" -> "0A-1B-00-00".
    Empty input or an empty DSep: the result variable is left unchanged. */
LTHL_EXPORT void LTHL_CALL _ConvDelimiteredStringToHexString(BSTR *result, BSTR strDCnv, unsigned int ALen, BSTR DSep,
                                                   BSTR HSep);

/** "AB", 0, " " -> "41 42" (UTF-16 codes, at least two digits each).
    Empty input: ALen times "00" ("00 00" for 2), the empty result for ALen 0. */
LTHL_EXPORT void LTHL_CALL _ConvStringToHEXString(BSTR *result, BSTR strCnv, unsigned int ALen, BSTR HSep);

/** "41 42 43", 2 -> "AB". " ", "-", "." and "," in the input are ignored.
    Empty input: the empty result. */
LTHL_EXPORT void LTHL_CALL _ConvHEXStringToString(BSTR *result, BSTR strHCnv, unsigned int ALen);

#ifdef __cplusplus
}
#endif

#endif /* LTARSKHIDLOCK_H */

/*
 * The Windows calling conventions of LTarskHIDLock's exports, read before
 * every file of the library (gcc -include): a function declared here with a
 * convention keeps it where LTarskHIDLock.h and the definitions declare it
 * again without one, so the library's code is the same on every platform.
 *
 * 32-bit: the platform's standard convention for exports (stdcall: the
 * callee removes its arguments), except _SetSecret and _ClearSecret, which
 * take their arguments in EAX and EDX and return with a plain ret. 64-bit:
 * the platform's single convention. Texts are the platform's BSTRs: the
 * allocator is oleaut32's (stdcall on 32-bit), not one of the library's.
 */
#ifndef LTARSKHIDLOCK_WINDOWS_ABI_H
#define LTARSKHIDLOCK_WINDOWS_ABI_H

#include <stdint.h>

#if defined(__i386__)
#define LTHL_STDCALL __attribute__((stdcall))
#define LTHL_IN_REGISTERS __attribute__((regparm(2)))
#else
#define LTHL_STDCALL
#define LTHL_IN_REGISTERS
#endif

/* The layout LTarskHIDLock.h declares; the same units as the platform's. */
typedef uint16_t OLECHAR;
typedef OLECHAR *BSTR;

#ifdef __cplusplus
extern "C" {
#endif

BSTR LTHL_STDCALL SysAllocString(const OLECHAR *text);
BSTR LTHL_STDCALL SysAllocStringLen(const OLECHAR *text, unsigned int length);
void LTHL_STDCALL SysFreeString(BSTR text);
unsigned int LTHL_STDCALL SysStringLen(BSTR text);

void LTHL_STDCALL _Init(void);
void LTHL_STDCALL _Finalize(void);
unsigned int LTHL_STDCALL _Get_ErrNo(void);
void LTHL_STDCALL _Get_ErrDescr(BSTR *result);
void LTHL_STDCALL _Get_ErrDescrFA(BSTR *result);
unsigned int LTHL_STDCALL _GetDeviceCount(void);
void LTHL_STDCALL _GetFirstDevice(void);
void LTHL_STDCALL _GetNextDevice(void);
void LTHL_STDCALL _SelectDevice(BSTR SerialNo);
void LTHL_STDCALL _Get_CurrDevName(BSTR *result);
void LTHL_STDCALL _Get_CurrDevVer(BSTR *result);
void LTHL_STDCALL _Get_CurrDevSerial(BSTR *result);
void LTHL_STDCALL _Get_SelectedDevName(BSTR *result);
void LTHL_STDCALL _Get_SelectedDevVer(BSTR *result);
void LTHL_STDCALL _Get_SelectedDevSerial(BSTR *result);

void LTHL_STDCALL _GetDeviceReady(void);
void LTHL_STDCALL _GetDeviceStatus(void);
unsigned int LTHL_STDCALL _GetMemorySize(void);
void LTHL_STDCALL _GetMemorySizeEx(BSTR *result);
void LTHL_STDCALL _GetSerial(BSTR *result);
void LTHL_STDCALL _GetBriefSerial(BSTR *result);
void LTHL_STDCALL _GetVersion(BSTR *result);
void LTHL_STDCALL _GetPid(BSTR *result, BSTR sVID, BSTR sPWD);
unsigned int LTHL_STDCALL _GetDataByte(BSTR sVID, BSTR sPWD, unsigned int Address);
void LTHL_STDCALL _SetDataByte(BSTR sVID, BSTR sPWD, unsigned int Address, unsigned int DataByte);
void LTHL_STDCALL _GetDataChar(BSTR *result, BSTR sVID, BSTR sPWD, unsigned int Index);
void LTHL_STDCALL _SetDataChar(BSTR sVID, BSTR sPWD, unsigned int Index, BSTR DataChar);
void LTHL_STDCALL _GetDataBlockStr(BSTR *result, BSTR sVID, BSTR sPWD, unsigned int Start, unsigned int DataLen);
void LTHL_STDCALL _SetDataBlockStr(BSTR sVID, BSTR sPWD, unsigned int Start, unsigned int DataLen,
                                   BSTR DataBlockStr, BSTR defChar);
void LTHL_STDCALL _GetDataHexBlock(BSTR *result, BSTR sVID, BSTR sPWD, unsigned int Start, unsigned int DataLen);
void LTHL_STDCALL _SetDataHexBlock(BSTR sVID, BSTR sPWD, unsigned int Start, unsigned int DataLen,
                                   BSTR DataHEXBlock);
void LTHL_STDCALL _GetEncryption(BSTR *result, BSTR sVID, BSTR sPWD, BSTR sPData, unsigned int Repetition);
void LTHL_STDCALL _GetDecryption(BSTR *result, BSTR sVID, BSTR sPWD, BSTR sCData, unsigned int Repetition);
void LTHL_IN_REGISTERS _SetSecret(BSTR CurrKey, BSTR NewKey);
void LTHL_IN_REGISTERS _ClearSecret(BSTR CurrKey);

void LTHL_STDCALL _ConvStringToDelimiteredString(BSTR *result, BSTR strCnv, unsigned int ALen, BSTR DSep);
void LTHL_STDCALL _ConvDelimiteredStringToString(BSTR *result, BSTR strDCnv, unsigned int ALen, BSTR DSep);
void LTHL_STDCALL _ConvHexStringToDelimiteredString(BSTR *result, BSTR strHCnv, unsigned int ALen, BSTR DSep);
void LTHL_STDCALL _ConvDelimiteredStringToHexString(BSTR *result, BSTR strDCnv, unsigned int ALen, BSTR DSep,
                                                    BSTR HSep);
void LTHL_STDCALL _ConvStringToHEXString(BSTR *result, BSTR strCnv, unsigned int ALen, BSTR HSep);
void LTHL_STDCALL _ConvHEXStringToString(BSTR *result, BSTR strHCnv, unsigned int ALen);

#ifdef __cplusplus
}
#endif

#endif /* LTARSKHIDLOCK_WINDOWS_ABI_H */

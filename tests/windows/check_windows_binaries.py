#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Static checks of the Windows DLLs with the target's objdump.

Every build: the native library exports exactly its documented names, and
each COM server exactly its four entry points. The 32-bit build, which cannot
run here, also has its calling conventions checked in the machine code (and
the network client's Port setter its cut to 16 bits): each
stdcall export is the function whose name carries the bytes of its arguments
and returns with "ret $bytes" (a plain "ret" for none); _SetSecret and
_ClearSecret read their arguments from EAX and EDX and return with a plain
"ret", leaving the stack to the caller.

The service program (--service): a console program of the build's machine
that needs no DLL beside it (only the system's) and reaches the service
control manager, the registry and CNG itself.
"""
import argparse
import re
import subprocess
import sys

COM_EXPORTS = {"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer", "DllUnregisterServer"}

failures = []


def fail(message):
    failures.append(message)
    print("FAIL " + message)


def objdump(tool, *args):
    return subprocess.run([tool, *args], check=True, capture_output=True, text=True).stdout


def read_exports(tool, dll):
    """Name -> RVA of every exported function, and the image base."""
    text = objdump(tool, "-p", dll)
    base = int(re.search(r"^ImageBase\s+([0-9a-fA-F]+)", text, re.M).group(1), 16)
    addresses = {}
    table = text.split("Export Address Table --", 1)[1]
    for index, rva in re.findall(r"^\s*\[\s*(\d+)\] \+base\[\s*\d+\] ([0-9a-fA-F]+) Export RVA", table, re.M):
        addresses[int(index)] = int(rva, 16)
    names = text.split("[Ordinal/Name Pointer] Table", 1)[1]
    exports = {}
    for index, name in re.findall(r"^\s*\[\s*(\d+)\] (\S+)$", names.split("\n\n", 1)[0], re.M):
        exports[name] = addresses[int(index)]
    return base, exports


def check_names(what, actual, expected):
    missing = sorted(expected - actual)
    extra = sorted(actual - expected)
    if missing:
        fail(f"{what} lacks exports: {', '.join(missing)}")
    if extra:
        fail(f"{what} exports more than its interface: {', '.join(extra)}")


def disassemble(tool, dll, symbol):
    """(address of the symbol, [(mnemonic, operands)]) or (None, [])."""
    text = objdump(tool, "-d", "--no-show-raw-insn", f"--disassemble={symbol}", dll)
    start = re.search(r"^([0-9a-f]+) <" + re.escape(symbol) + r">:", text, re.M)
    if not start:
        return None, []
    instructions = []
    for line in text[start.end():].splitlines():
        if re.match(r"^[0-9a-f]+ <", line):
            break  # objdump goes on into the next function
        m = re.match(r"^\s*[0-9a-f]+:\s+(\S+)\s*(.*)$", line)
        if m:
            instructions.append((m.group(1), m.group(2).strip()))
    return int(start.group(1), 16), instructions


def returns(instructions):
    return [operands for mnemonic, operands in instructions if mnemonic.startswith("ret")]


def first_use(instructions, register):
    """'read', 'written' or None: what the function first does with a register."""
    for mnemonic, operands in instructions:
        if mnemonic.startswith("call"):
            return "written"  # a call clobbers EAX and EDX before they were read
        parts = [p.strip() for p in re.split(r",(?![^(]*\))", operands)] if operands else []
        if not parts:
            continue
        sources, destination = parts[:-1], parts[-1]
        if any(register in p for p in sources) or ("(" in destination and register in destination):
            return "read"
        if destination == register:
            return "written"
    return None


def check_conventions(tool, dll, base, exports, table):
    for name, size in table.items():
        symbol = "_" + name if size == "registers" else f"_{name}@{size}"
        address, code = disassemble(tool, dll, symbol)
        if address is None:
            fail(f"{name}: no function {symbol} in the 32-bit library")
            continue
        if name in exports and base + exports[name] != address:
            fail(f"{name}: the export does not lead to {symbol}")
        rets = returns(code)
        # A function without arguments may end by jumping on to another one.
        tail_call = size == "0" and code and code[0][0].startswith("jmp")
        if not rets and not tail_call:
            fail(f"{name}: {symbol} has no return to check")
        if size == "registers":
            if any(rets):
                fail(f"{name}: returns with {rets} instead of a plain ret")
            arguments = ["%eax", "%edx"] if name == "_SetSecret" else ["%eax"]
            for register in arguments:
                if first_use(code, register) != "read":
                    fail(f"{name}: does not take an argument from {register}")
        else:
            expected = "" if size == "0" else f"${hex(int(size))}"
            wrong = [r for r in rets if r != expected]
            if wrong:
                fail(f"{name}: returns with {wrong}, expected ret {expected or '(plain)'}")


def check_port_low16(tool, dll):
    """The 32-bit network client keeps only the low 16 bits of a Port written:
    put_Port hands the client a zero-extended 16-bit value (movzw, or an
    and with 0xffff) before it calls ShellClient::SetPort."""
    symbols = objdump(tool, "-t", dll)
    found = re.search(r"(\S*TWSshell8put_Port\S*)", symbols)
    if not found:
        fail(f"{dll}: no put_Port in the symbol table")
        return
    _, instructions = disassemble(tool, dll, found.group(1))
    calls = [i for i, (mnemonic, operands) in enumerate(instructions)
             if mnemonic.startswith("call") and "ShellClient7SetPort" in operands]
    if not calls:
        fail(f"{dll}: put_Port does not call ShellClient::SetPort")
        return
    before = instructions[:calls[0]]
    if not any(m.startswith("movzw") or (m.startswith("and") and "$0xffff," in o) for m, o in before):
        fail(f"{dll}: put_Port passes the port without cutting it to 16 bits")


# DLLs every Windows has; anything else would have to ship beside the program.
SYSTEM_DLLS = {"kernel32.dll", "advapi32.dll", "bcrypt.dll", "ws2_32.dll", "mswsock.dll", "msvcrt.dll", "user32.dll",
               "hid.dll", "setupapi.dll", "cfgmgr32.dll", "ole32.dll", "oleaut32.dll", "shell32.dll"}
# What makes it a service with its settings in the registry and its hashes through CNG.
SERVICE_IMPORTS = {"StartServiceCtrlDispatcherW", "RegisterServiceCtrlHandlerExW", "SetServiceStatus", "CreateServiceW",
                   "DeleteService", "RegOpenKeyExW", "RegEnumValueW", "BCryptDeriveKeyPBKDF2", "BCryptGenRandom"}


def check_service(tool, program):
    text = objdump(tool, "-p", program)
    machine = "i386" if re.search(r"file format pei-i386", objdump(tool, "-f", program)) else "x86-64"
    if not re.search(r"^Subsystem\s+00000003\s", text, re.M):
        fail(f"{program}: not a console program (subsystem 3)")
    dlls = {name.lower() for name in re.findall(r"^\s*DLL Name: (\S+)", text, re.M)}
    if dlls - SYSTEM_DLLS:
        fail(f"{program} ({machine}) needs DLLs beside it: {', '.join(sorted(dlls - SYSTEM_DLLS))}")
    imports = set(re.findall(r"^\s+[0-9a-f]+\s+(?:[0-9a-f]+\s+)?([A-Za-z_]\w*)$", text, re.M))
    missing = SERVICE_IMPORTS - imports
    if missing:
        fail(f"{program} does not import {', '.join(sorted(missing))}")
    return len(SERVICE_IMPORTS)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--objdump", required=True, help="the target's objdump")
    parser.add_argument("--library", required=True, help="LTarskHIDLock.dll or LTarskHIDLock64.dll")
    parser.add_argument("--com", required=True, action="append",
                        help="a COM server (XTarskHIDLock, XTarskShell, 32- or 64-bit); once per server")
    parser.add_argument("--exports", required=True, help="the export table: name and argument bytes per line")
    parser.add_argument("--conventions", action="store_true", help="check the 32-bit calling conventions")
    parser.add_argument("--shell-port", help="XTarskShell.dll: check that Port keeps only the low 16 bits")
    parser.add_argument("--service", help="THLwebService.exe: a console program needing only system DLLs")
    args = parser.parse_args()

    table = {}
    with open(args.exports) as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                name, size = line.split()
                table[name] = size

    base, exports = read_exports(args.objdump, args.library)
    check_names(args.library, set(exports), set(table))
    for server in args.com:
        _, com_exports = read_exports(args.objdump, server)
        check_names(server, set(com_exports), COM_EXPORTS)
    if args.conventions:
        check_conventions(args.objdump, args.library, base, exports, table)
    if args.shell_port:
        check_port_low16(args.objdump, args.shell_port)
    checked = len(table) + len(COM_EXPORTS) * len(args.com)
    if args.service:
        checked += check_service(args.objdump, args.service)

    print(f"check_windows_binaries: {'FAILED' if failures else 'PASSED'} "
          f"({checked} exports and imports, {len(failures)} failed)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

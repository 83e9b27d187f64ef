#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""The Windows SDK zip as an application developer gets it.

Makes the zip with scripts/make-windows-sdk.sh from the win32 and win64
builds (taken as they are), unpacks it into a temporary folder and, with
nothing from the source tree on any path:
- builds its C example with i686 and x86_64 MinGW (C, and the header from
  C++) and checks that the programs import the library's exports by their
  exported names;
- links a program that takes the address of every export, made the way
  Microsoft's tools make one (clang's MSVC object format, lld-link, no C
  run-time), against each .lib, and checks its import table;
- runs the 64-bit programs under wine64 on the virtual keys of a
  dedi-emulator, and the 32-bit ones through WOW64 where this machine runs
  32-bit code (natively or through qemu-i386: the test runs itself through
  wine32_route.sh, the Wine tests' own probe and routes; else that case
  skips, or fails under DEDI_REQUIRE_WIN32=1). The SDK's DLL is the one users
  install and rightly ignores virtual keys, so the example runs beside the
  test build's DLL for the keys, and beside the SDK's own DLL, where it must
  list none.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

ARGS = None
VID = "10.20.30.40"
WINE64 = "/usr/lib/wine/wine64"  # starts 32-bit programs too, through WOW64
WINE32_ROUTE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wine32_route.sh")
# Why this machine runs no 32-bit code (set by wine32_route.sh), or None.
NO_32BIT = os.environ.get("DEDI_NO_32BIT") or None
EXPECTED_FILES = {
    "README.txt", "LICENSE.txt", "THIRD-PARTY-NOTICES.txt", "include/LTarskHIDLock.h", "examples/list_and_read.c",
    "bin/LTarskHIDLock.dll", "bin/LTarskHIDLock64.dll", "bin/XTarskHIDLock.dll", "bin/XTarskHIDLock64.dll",
    "bin/XTarskShell.dll", "bin/XTarskShell64.dll",
    "lib/libLTarskHIDLock.dll.a", "lib/libLTarskHIDLock64.dll.a", "lib/LTarskHIDLock.lib", "lib/LTarskHIDLock64.lib",
    "typelib/XTarskHIDLock.tlb", "typelib/XTarskHIDLock64.tlb", "typelib/XTarskShell.tlb",
    "typelib/XTarskShell64.tlb",
}
# bits: (MinGW prefix, clang target, lld-link machine, DLL name)
TARGETS = {
    32: ("i686-w64-mingw32", "i686-pc-windows-msvc", "x86", "LTarskHIDLock"),
    64: ("x86_64-w64-mingw32", "x86_64-pc-windows-msvc", "x64", "LTarskHIDLock64"),
}


def run(args, **kwargs):
    """Standard output of a command that must succeed."""
    result = subprocess.run(args, capture_output=True, text=True, timeout=300, **kwargs)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(args)} exited {result.returncode}\n{result.stdout}{result.stderr}")
    return result.stdout


def read_exports():
    """[(name, bytes of arguments or None for the two register functions)]."""
    exports = []
    with open(os.path.join(ARGS.source, "tests/windows/ltarskhidlock_exports.txt"), encoding="utf-8") as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                name, size = line.split()
                exports.append((name, None if size == "registers" else int(size)))
    return exports


def imports_of(program):
    """{DLL name: [imported names]} of a PE program, from llvm-readobj."""
    table = {}
    current = None
    for line in run(["llvm-readobj", "--coff-imports", program]).splitlines():
        m = re.match(r"\s*Name: (\S+)$", line)
        if m:
            current = table.setdefault(m.group(1), [])
        m = re.match(r"\s*Symbol: (\S+) \(\d+\)$", line)
        if m and current is not None:
            current.append(m.group(1))
    return table


def wine_environment(**extra):
    env = dict(os.environ, WINEPREFIX=os.path.join(ARGS.prefix, "prefix"), WINEDEBUG="-all,err+module",
               WINEDLLOVERRIDES="mscoree,mshtml=", LANG="en_US.UTF-8")
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "LC_ALL", "DEDI_EMULATOR"):
        env.pop(name, None)
    env.update(extra)
    return env


def run_under_wine(folder, program, args, env):
    """(exit code, standard output) of a program run in its folder. Wine's
    stderr goes to a file: wineserver inherits it."""
    with tempfile.TemporaryFile() as err:
        result = subprocess.run([WINE64, program, *args], cwd=folder, stdout=subprocess.PIPE, stderr=err,
                                env=env, timeout=300)
        err.seek(0)
        return result.returncode, result.stdout.decode("utf-8", "replace").replace("\r", ""), err.read().decode(
            "utf-8", "replace")


class VirtualKeys:
    """A dedi-emulator with its demo keys on a free TCP port of 127.0.0.1."""

    def __enter__(self):
        self.folder = tempfile.mkdtemp(prefix="dedi-sdk-keys-")
        ready = os.path.join(self.folder, "ready")
        self.log = open(os.path.join(self.folder, "daemon.log"), "w+b")
        self.process = subprocess.Popen(
            [ARGS.emulator, "serve", "--demo", "--listen", "tcp:127.0.0.1:0", "--ready-file", ready],
            stdout=self.log, stderr=subprocess.STDOUT, env=dict(os.environ, XDG_RUNTIME_DIR=self.folder))
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and self.process.poll() is None:
            if os.path.exists(ready) and os.path.getsize(ready):
                with open(ready, encoding="utf-8") as f:
                    self.address = re.search(r"tcp:127\.0\.0\.1:\d+", f.read()).group(0)
                return self
            time.sleep(0.1)
        self.log.seek(0)
        raise AssertionError("dedi-emulator did not start: " + self.log.read().decode("utf-8", "replace"))

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait(timeout=30)
        self.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)


class WindowsSdk(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="dedi-sdk-test-")
        zips = os.path.join(cls.work, "zips")
        run([os.path.join(ARGS.source, "scripts/make-windows-sdk.sh"), "--no-build", "--out", zips],
            cwd=ARGS.source)
        [name] = os.listdir(zips)
        cls.zip_name = name
        with zipfile.ZipFile(os.path.join(zips, name)) as z:
            cls.members = z.namelist()
            z.extractall(cls.work)
        cls.sdk = os.path.join(cls.work, name[:-len(".zip")])
        cls.exports = read_exports()
        cls.export_names = sorted(name for name, _ in cls.exports)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def sdk_path(self, relative):
        return os.path.join(self.sdk, relative)

    def build_example(self, bits, language="c"):
        """The C example built against the SDK alone; returns the program."""
        prefix, _, _, dll = TARGETS[bits]
        program = os.path.join(self.work, f"list_and_read{bits}_{language}.exe")
        compiler = f"{prefix}-gcc" if language == "c" else f"{prefix}-g++"
        standard = "-std=c11" if language == "c" else "-std=c++17"
        run([compiler, "-x", language, standard, "-Wall", "-Wextra", "-Werror", "-I", self.sdk_path("include"),
             self.sdk_path("examples/list_and_read.c"), "-x", "none", "-L", self.sdk_path("lib"), "-l" + dll,
             "-loleaut32", "-o", program])
        return program

    def test_zip_holds_the_sdk(self):
        self.assertRegex(self.zip_name, r"^LTarskHIDLock-\d+\.\d+\.\d+-windows-sdk\.zip$")
        top = self.zip_name[:-len(".zip")] + "/"
        files = {m[len(top):] for m in self.members if not m.endswith("/")}
        self.assertTrue(all(m.startswith(top) for m in self.members))
        self.assertEqual(files, EXPECTED_FILES)
        with open(self.sdk_path("LICENSE.txt"), encoding="utf-8") as f:
            self.assertIn("Apache License\n                           Version 2.0", f.read())
        # The runtime linked statically into every DLL is named with its licence.
        with open(self.sdk_path("THIRD-PARTY-NOTICES.txt"), encoding="utf-8") as f:
            notices = f.read()
        self.assertIn("MinGW-w64 runtime", notices)
        self.assertIn("GCC RUNTIME LIBRARY EXCEPTION", notices)
        # The DLLs users install: no emulator backend in them.
        for dll in ("LTarskHIDLock", "LTarskHIDLock64", "XTarskHIDLock", "XTarskHIDLock64"):
            with open(self.sdk_path(f"bin/{dll}.dll"), "rb") as f:
                self.assertNotIn(b"DEDI_EMULATOR", f.read(), dll)

    def test_example_built_with_mingw_imports_the_exported_names(self):
        for bits in (32, 64):
            with self.subTest(bits=bits):
                dll = TARGETS[bits][3] + ".dll"
                for language in ("c", "c++"):
                    imports = imports_of(self.build_example(bits, language))
                    self.assertIn(dll, imports)
                    self.assertLessEqual(set(imports[dll]), set(self.export_names))
                    self.assertIn("_GetDataBlockStr", imports[dll])

    def test_msvc_import_libraries_reach_every_export(self):
        for bits in (32, 64):
            with self.subTest(bits=bits):
                _, target, machine, dll = TARGETS[bits]
                library = self.sdk_path(f"lib/{dll}.lib")
                # Microsoft's 32-bit names carry the convention: _Init -> __Init@0.
                symbols = run(["llvm-nm", library])
                for name, size in self.exports:
                    symbol = name if bits == 64 else f"_{name}" + ("" if size is None else f"@{size}")
                    self.assertIn(f"__imp_{symbol}\n", symbols)
                program = self.link_msvc_probe(target, machine, library)
                self.assertEqual(imports_of(program), {dll + ".dll": self.export_names,
                                                       "kernel32.dll": ["ExitProcess"]})

    def link_msvc_probe(self, target, machine, library):
        """A program that refers to every export; it exits with the number of
        keys the library lists. It ends the process with ExitProcess, as a C
        run-time's exit does: a return from the entry point ends only the main
        thread, and Wine's thread for device notifications, which the
        library's watch for arrivals starts, would keep the process alive."""
        source = os.path.join(self.work, f"probe_{machine}.c")
        with open(source, "w", encoding="utf-8") as f:
            for name, size in self.exports:
                # The return type does not change the symbol; _GetDeviceCount needs it.
                if size is None:
                    f.write(f"unsigned int {name}(void);\n")  # takes EAX/EDX, removes nothing
                else:
                    parameters = ", ".join(["int"] * (size // 4)) or "void"
                    f.write(f"unsigned int __stdcall {name}({parameters});\n")
            table = ", ".join(f"(const void *)&{name}" for name, _ in self.exports)
            f.write(f"const void *volatile every_export[] = {{{table}}};\n")
            f.write("__declspec(dllimport) void __stdcall ExitProcess(unsigned int);\n"
                    "void __stdcall probe_main(void) {\n"
                    "  _Init();\n"
                    "  unsigned int count = _GetDeviceCount();\n"
                    "  _Finalize();\n"
                    "  ExitProcess(every_export[0] ? count : (unsigned int)-1);\n"
                    "}\n")
        # ExitProcess alone from kernel32, without Microsoft's import library.
        kernel32_def = os.path.join(self.work, f"kernel32_{machine}.def")
        kernel32_lib = kernel32_def[:-4] + ".lib"
        with open(kernel32_def, "w", encoding="utf-8") as f:
            f.write("LIBRARY kernel32.dll\nEXPORTS\n" + ("ExitProcess@4\n" if machine == "x86" else "ExitProcess\n"))
        run(["llvm-dlltool", "-k", "-m", "i386" if machine == "x86" else "i386:x86-64", "-d", kernel32_def,
             "-l", kernel32_lib])
        obj = source[:-2] + ".obj"
        program = source[:-2] + ".exe"
        run(["clang", f"--target={target}", "-O1", "-Wno-incompatible-library-redeclaration", "-c", source,
             "-o", obj])
        run(["lld-link", "/nologo", "/nodefaultlib", "/entry:probe_main", "/subsystem:console", f"/machine:{machine}",
             obj, library, kernel32_lib, f"/out:{program}"])
        return program

    def run_on_virtual_keys(self, bits):
        _, target, machine, dll = TARGETS[bits]
        example = self.build_example(bits)
        probe = self.link_msvc_probe(target, machine, self.sdk_path(f"lib/{dll}.lib"))
        with_test_dll = os.path.join(self.work, f"with-test-dll{bits}")
        with_sdk_dll = os.path.join(self.work, f"with-sdk-dll{bits}")
        build = ARGS.win64_build if bits == 64 else ARGS.win32_build
        for folder, library in ((with_test_dll, os.path.join(build, f"lib/windows/{dll}.dll")),
                                (with_sdk_dll, self.sdk_path(f"bin/{dll}.dll"))):
            os.makedirs(folder)
            for f in (example, probe, library):
                shutil.copy(f, folder)
        with VirtualKeys() as keys:
            env = wine_environment(DEDI_EMULATOR=keys.address)
            status, out, err = run_under_wine(with_test_dll, os.path.basename(example), [VID], env)
            self.assertEqual(status, 0, out + err)
            self.assertIn("3 key(s)", out)
            self.assertIn("10.27.44.61  Tarsk HID Dedi FULL", out)
            self.assertIn("17.34.51.68.85.102.119.136  Tarsk HID Dedi with Data", out)
            self.assertRegex(out, r'data: ".{16}"')
            status, out, err = run_under_wine(with_test_dll, os.path.basename(probe), [], env)
            self.assertEqual(status, 3, out + err)

            # The SDK's DLL takes real keys only: the same daemon, no key.
            status, out, err = run_under_wine(with_sdk_dll, os.path.basename(example), [VID], env)
            self.assertIn("0 key(s)", out, err)
            self.assertEqual(status, 1)
            status, out, err = run_under_wine(with_sdk_dll, os.path.basename(probe), [], env)
            self.assertEqual(status, 0, out + err)

    def test_64bit_programs_under_wine64_on_virtual_keys(self):
        self.run_on_virtual_keys(64)

    def test_32bit_programs_through_wow64_on_virtual_keys(self):
        # The import tables are checked above in any case.
        if NO_32BIT:
            self.skipTest(f"this machine runs no 32-bit code ({NO_32BIT})")
        self.run_on_virtual_keys(32)


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True, help="the source tree (for the SDK script)")
    parser.add_argument("--win64-build", required=True, help="the win64 preset's build folder")
    parser.add_argument("--win32-build", required=True, help="the win32 preset's build folder")
    parser.add_argument("--emulator", required=True, help="a Linux dedi-emulator")
    parser.add_argument("--prefix", required=True, help="a 64-bit prefix folder made by wine_prefix.sh")
    ARGS, rest = parser.parse_known_args()
    # The SDK holds both bitnesses; ctest takes 77 as skipped.
    if not os.path.isfile(os.path.join(ARGS.win32_build, "dist/LTarskHIDLock.dll")):
        print(f"skipped: no win32 build at {ARGS.win32_build} (cmake --build --preset win32 first)")
        sys.exit(77)
    if not os.environ.get("DEDI_WIN32_PROBED"):
        sys.stdout.flush()
        os.execv(WINE32_ROUTE, [WINE32_ROUTE, sys.executable, *sys.argv])
    if NO_32BIT:
        print(f"SKIP the 32-bit programs through WOW64: this machine runs no 32-bit code ({NO_32BIT})")
        if os.environ.get("DEDI_REQUIRE_WIN32") == "1":
            print("DEDI_REQUIRE_WIN32=1: the 32-bit tests must run")
            sys.exit(1)
    sys.stdout.flush()
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()

# SPDX-License-Identifier: Apache-2.0
"""The installed package as its users meet it: install the library's
components (run-time, development, Python) into a fresh prefix, build the
README's C example with pkg-config and with find_package, run both and the
installed Python example against virtual keys of the emulator daemon.

Environment: DEDI_BUILD_DIR (the configured build tree), DEDI_README,
DEDI_CMAKE, DEDI_CC, DEDI_EMULATOR_DAEMON."""

import glob
import os
import shutil
import sys
import tempfile
import unittest

from emulator_fixture import running_emulator
from example_support import readme_example, run

VID = "10.20.30.40"


class InstalledPackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="dedi-lib-install-")
        cls.prefix = os.path.join(cls.work, "prefix")
        for component in ("library", "development", "python"):
            run([os.environ["DEDI_CMAKE"], "--install", os.environ["DEDI_BUILD_DIR"], "--prefix", cls.prefix,
                 "--component", component])
        cls.source = os.path.join(cls.work, "list_and_read.c")
        with open(cls.source, "w", encoding="utf-8") as f:
            f.write(readme_example(os.environ["DEDI_README"]))
        cls._emulator = running_emulator(os.environ["DEDI_EMULATOR_DAEMON"])
        cls.env = cls._emulator.__enter__()
        for name in ("LD_LIBRARY_PATH", "PYTHONPATH", "DEDI_HIDLOCK_LIBRARY", "PKG_CONFIG_PATH"):
            cls.env.pop(name, None)

    @classmethod
    def tearDownClass(cls):
        cls._emulator.__exit__(None, None, None)
        shutil.rmtree(cls.work, ignore_errors=True)

    def installed(self, pattern):
        found = glob.glob(os.path.join(self.prefix, pattern), recursive=True)
        self.assertEqual(len(found), 1, f"{pattern}: {found}")
        return found[0]

    def check_example_output(self, out):
        self.assertIn("2 key(s)", out)
        self.assertIn("10.27.44.61  Tarsk HID Dedi FULL", out)
        self.assertIn("17.34.51.68.85.102.119.136  Tarsk HID Dedi with Data", out)
        self.assertIn('data: "', out)

    def test_installed_files(self):
        library = self.installed("**/libLTarskHIDLock.so")
        self.assertEqual(os.readlink(library), "libLTarskHIDLock.so.9")
        self.assertEqual(os.readlink(library + ".9"), "libLTarskHIDLock.so.9.8.0")
        self.installed("include/LTarskHIDLock.h")
        self.installed("**/pkgconfig/LTarskHIDLock.pc")
        self.installed("**/cmake/LTarskHIDLock/LTarskHIDLockConfig.cmake")
        self.installed("**/cmake/LTarskHIDLock/LTarskHIDLockConfigVersion.cmake")
        self.installed("**/dedi_hidlock.py")

    def test_c_example_built_with_pkg_config(self):
        pc_dir = os.path.dirname(self.installed("**/pkgconfig/LTarskHIDLock.pc"))
        env = dict(self.env, PKG_CONFIG_PATH=pc_dir)
        flags = run(["pkg-config", "--cflags", "--libs", "LTarskHIDLock"], env=env).split()
        program = os.path.join(self.work, "list_and_read_pc")
        run([os.environ["DEDI_CC"], "-std=c11", "-Wall", "-Wextra", "-Werror", self.source, *flags, "-o", program])
        libdir = os.path.dirname(self.installed("**/libLTarskHIDLock.so"))
        self.check_example_output(run([program, VID], env=dict(self.env, LD_LIBRARY_PATH=libdir)))

    def test_c_example_built_with_cmake_package(self):
        project = os.path.join(self.work, "consumer")
        os.makedirs(project)
        with open(os.path.join(project, "CMakeLists.txt"), "w", encoding="utf-8") as f:
            f.write("cmake_minimum_required(VERSION 3.25)\n"
                    "project(consumer LANGUAGES C)\n"
                    "find_package(LTarskHIDLock 9 REQUIRED)\n"
                    f"add_executable(list_and_read {self.source})\n"
                    "target_link_libraries(list_and_read PRIVATE LTarskHIDLock::LTarskHIDLock)\n")
        build = os.path.join(project, "build")
        cmake = os.environ["DEDI_CMAKE"]
        run([cmake, "-S", project, "-B", build, f"-DCMAKE_PREFIX_PATH={self.prefix}",
             f"-DCMAKE_C_COMPILER={os.environ['DEDI_CC']}"])
        run([cmake, "--build", build])
        # The build tree's run path finds the installed library.
        self.check_example_output(run([os.path.join(build, "list_and_read"), VID], env=self.env))

    def test_python_example_finds_the_library_beside_it(self):
        module_dir = os.path.dirname(self.installed("**/dedi_hidlock.py"))
        example = self.installed("**/dedi_hidlock_example.py")
        out = run([sys.executable, example, VID], env=dict(self.env, PYTHONPATH=module_dir))
        self.assertIn("2 key(s)", out)
        self.assertIn("data of 10.27.44.61: 'hello from py   '", out)


if __name__ == "__main__":
    unittest.main()

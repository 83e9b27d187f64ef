# SPDX-License-Identifier: Apache-2.0
# Shared part of the MinGW-w64 tool-chain files; DEDI_MINGW_TRIPLE names the target.
set(CMAKE_SYSTEM_NAME Windows)

# The -posix compilers: the win32-thread ones lack std::mutex and std::thread.
set(CMAKE_C_COMPILER ${DEDI_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DEDI_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${DEDI_MINGW_TRIPLE}-windres)
set(DEDI_WIDL ${DEDI_MINGW_TRIPLE}-widl CACHE FILEPATH "IDL compiler for the type libraries")
set(DEDI_OBJDUMP ${DEDI_MINGW_TRIPLE}-objdump CACHE FILEPATH "objdump of the target")

set(CMAKE_FIND_ROOT_PATH /usr/${DEDI_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The run-time goes into every binary: a DLL that applications load by name
# must not need the compiler's DLLs beside it.
set(_dedi_static_runtime "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_dedi_static_runtime}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_dedi_static_runtime}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_dedi_static_runtime}")

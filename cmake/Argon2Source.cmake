# SPDX-License-Identifier: Apache-2.0
# dedi_argon2: the reference Argon2 implementation, for the Windows builds
# (Linux has libsodium's). scripts/install-deps.sh puts Debian's checked
# source in deps/argon2/src; its few C files are compiled here.
set(DEDI_ARGON2_SOURCE_DIR ${PROJECT_SOURCE_DIR}/deps/argon2/src
    CACHE PATH "Folder with the unpacked source of Debian's argon2 package")
if(NOT EXISTS ${DEDI_ARGON2_SOURCE_DIR}/src/opt.c)
  message(FATAL_ERROR "No Argon2 source in ${DEDI_ARGON2_SOURCE_DIR}: run scripts/install-deps.sh")
endif()
# opt.c is the SSE2 code path, which every x86 Windows since 8 has.
add_library(dedi_argon2 STATIC
  ${DEDI_ARGON2_SOURCE_DIR}/src/argon2.c
  ${DEDI_ARGON2_SOURCE_DIR}/src/core.c
  ${DEDI_ARGON2_SOURCE_DIR}/src/encoding.c
  ${DEDI_ARGON2_SOURCE_DIR}/src/opt.c
  ${DEDI_ARGON2_SOURCE_DIR}/src/blake2/blake2b.c)
target_include_directories(dedi_argon2 SYSTEM PUBLIC ${DEDI_ARGON2_SOURCE_DIR}/include
                           PRIVATE ${DEDI_ARGON2_SOURCE_DIR}/src)
# One lane per hash: the parallel lanes' threads are never started.
target_compile_definitions(dedi_argon2 PRIVATE ARGON2_NO_THREADS)
target_compile_options(dedi_argon2 PRIVATE -w $<$<EQUAL:${CMAKE_SIZEOF_VOID_P},4>:-msse2>)

# SPDX-License-Identifier: Apache-2.0
# What the Windows installer ships. The Windows presets take virtual keys for
# their tests, and what users install never does, so those builds also link
# a second variant of each delivered DLL or program over the platform's keys
# into <build>/dist/. Linux's packages come from a build without virtual keys
# (the dist preset) and need no second variant.
#
#   dedi_add_delivered(<target> <maker> [install() arguments])
#
# <maker>(<name> <backend>) defines a target over a device backend; it makes
# <target> over the build's backend and, where needed, <target>_dist. The
# install rule takes the variant users get.
function(dedi_add_delivered target maker)
  cmake_language(CALL ${maker} ${target} dedi_device_backend)
  set(delivered ${target})
  if(WIN32 AND DEDI_WITH_EMULATOR)
    set(delivered ${target}_dist)
    cmake_language(CALL ${maker} ${delivered} dedi_backend_platform)
    set_target_properties(${delivered} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/dist
      ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/dist)
  endif()
  install(TARGETS ${delivered} ${ARGN})
endfunction()

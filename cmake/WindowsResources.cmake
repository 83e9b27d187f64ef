# SPDX-License-Identifier: Apache-2.0
# dedi_add_version_resource(TARGET DESCRIPTION [SELF_REGISTERING]): the
# version block Windows shows in a DLL's properties; SELF_REGISTERING marks a
# COM server that regsvr32 can register.
function(dedi_add_version_resource target description)
  cmake_parse_arguments(V "SELF_REGISTERING" "" "" ${ARGN})
  get_target_property(output_name ${target} OUTPUT_NAME)
  set(DEDI_RC_FILE_NAME ${output_name}.dll)
  set(DEDI_RC_DESCRIPTION ${description})
  set(DEDI_RC_EXTRA "")
  if(V_SELF_REGISTERING)
    set(DEDI_RC_EXTRA "      VALUE \"OLESelfRegister\", \"\"")
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows_version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()

# SPDX-License-Identifier: Apache-2.0
# Manual pages of the installed programs, made by help2man from each
# program's --help when it is built. Only builds users install make them
# (the packages come from those); development builds skip the step.
#
#   dedi_add_manual_page(<program target> <install component> "<one-line summary>")
#
# The page lands in share/man/man1 of the component, compressed as Debian
# wants it.
function(dedi_add_manual_page target component summary)
  if(DEDI_WITH_EMULATOR OR WIN32)
    return()
  endif()
  find_program(DEDI_HELP2MAN help2man REQUIRED)
  set(page ${CMAKE_CURRENT_BINARY_DIR}/${target}.1)
  add_custom_command(
    OUTPUT ${page}.gz
    # The programs need no display for --help; offscreen keeps Qt quiet
    # anyway. Defaults under the home folder read "~/", not the builder's.
    COMMAND ${CMAKE_COMMAND} -E env --unset=XDG_CONFIG_HOME HOME=~ QT_QPA_PLATFORM=offscreen
            ${DEDI_HELP2MAN} --no-info --no-discard-stderr --section=1
            --version-string=${PROJECT_VERSION} --name=${summary} --output=${page} $<TARGET_FILE:${target}>
    COMMAND gzip -9nf ${page}
    DEPENDS ${target}
    COMMENT "Manual page of ${target}"
    VERBATIM)
  add_custom_target(${target}_manual_page ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
endfunction()

# SPDX-License-Identifier: Apache-2.0
# dedi_add_type_library(TARGET BASENAME): the type library of an automation
# server and the C/C++ header of its interfaces, both made by widl from
# BASENAME.idl.in (configured with the caller's DEDI_* variables), and the
# resource script that embeds the library as TYPELIB 1 in DEDI_COM_NAME.dll.
# They land in CMAKE_CURRENT_BINARY_DIR/generated: DEDI_COM_NAME.tlb,
# BASENAME_h.h and BASENAME.rc (whose objects wait for the .tlb); TARGET
# makes the first two.
function(dedi_add_type_library target basename)
  set(gen ${CMAKE_CURRENT_BINARY_DIR}/generated)
  set(idl ${gen}/${basename}.idl)
  set(header ${gen}/${basename}_h.h)
  set(DEDI_TLB_FILE ${gen}/${DEDI_COM_NAME}.tlb)
  configure_file(${basename}.idl.in ${idl} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/type_library.rc.in ${gen}/${basename}.rc @ONLY)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(widl_target -m64)
  else()
    set(widl_target -m32)
  endif()

  # widl ignores -o when the type library and the header are made in one
  # call, so they are two.
  add_custom_command(
    OUTPUT ${DEDI_TLB_FILE}
    COMMAND ${DEDI_WIDL} ${widl_target} -I ${DEDI_WINE_IDL_DIR} -L ${DEDI_STDOLE_DIR} -t -o ${DEDI_TLB_FILE} ${idl}
    DEPENDS ${idl}
    COMMENT "Type library ${DEDI_COM_NAME}.tlb")
  add_custom_command(
    OUTPUT ${header}
    COMMAND ${DEDI_WIDL} ${widl_target} -I ${DEDI_WINE_IDL_DIR} -h -H ${header} ${idl}
    DEPENDS ${idl}
    COMMENT "Interface header of ${DEDI_COM_NAME}")
  add_custom_target(${target} DEPENDS ${DEDI_TLB_FILE} ${header})
  set_source_files_properties(${gen}/${basename}.rc PROPERTIES OBJECT_DEPENDS ${DEDI_TLB_FILE})
endfunction()

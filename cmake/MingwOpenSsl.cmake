# SPDX-License-Identifier: Apache-2.0
# OpenSSL for the Windows builds, as the imported targets OpenSSL::SSL and
# OpenSSL::Crypto that find_package gives on Linux. No registry ships it built
# for MinGW: scripts/build-openssl-mingw.sh builds Debian's source with this
# tool chain once per machine, outside the work tree, and names the folder.
set(_openssl_script ${PROJECT_SOURCE_DIR}/scripts/build-openssl-mingw.sh)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_openssl_script})
execute_process(COMMAND ${_openssl_script} ${DEDI_MINGW_TRIPLE}
  OUTPUT_VARIABLE _openssl_prefix OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _openssl_result)
if(NOT _openssl_result EQUAL 0 OR NOT EXISTS ${_openssl_prefix}/lib/libssl.a)
  message(FATAL_ERROR "No OpenSSL for ${DEDI_MINGW_TRIPLE}: scripts/build-openssl-mingw.sh failed (see above)")
endif()
message(STATUS "OpenSSL for ${DEDI_MINGW_TRIPLE}: ${_openssl_prefix}")

add_library(OpenSSL::Crypto STATIC IMPORTED)
set_target_properties(OpenSSL::Crypto PROPERTIES
  IMPORTED_LOCATION ${_openssl_prefix}/lib/libcrypto.a
  INTERFACE_INCLUDE_DIRECTORIES ${_openssl_prefix}/include
  INTERFACE_LINK_LIBRARIES "ws2_32;crypt32;bcrypt")
add_library(OpenSSL::SSL STATIC IMPORTED)
set_target_properties(OpenSSL::SSL PROPERTIES
  IMPORTED_LOCATION ${_openssl_prefix}/lib/libssl.a
  INTERFACE_LINK_LIBRARIES OpenSSL::Crypto)

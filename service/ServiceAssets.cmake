# SPDX-License-Identifier: Apache-2.0
# The install folder's data files, made at build time: images drawn with
# ImageMagick, the sample page copied.
find_program(IMAGEMAGICK_CONVERT convert REQUIRED)
set(DEDI_SERVICE_WWW ${CMAKE_CURRENT_BINARY_DIR}/www)
set(_images netpage_01 netpage_02 netpage_03 netpage_04 netpage_05 netpage_06 inprogress)
list(TRANSFORM _images PREPEND ${DEDI_SERVICE_WWW}/img/)
list(TRANSFORM _images APPEND .jpg)
add_custom_command(
  OUTPUT ${_images}
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/assets/make_images.sh ${DEDI_SERVICE_WWW}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/assets/make_images.sh
  COMMENT "Drawing the service's page images")
add_custom_command(
  OUTPUT ${DEDI_SERVICE_WWW}/sample.htm
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/assets/sample.htm ${DEDI_SERVICE_WWW}/sample.htm
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/assets/sample.htm)
add_custom_target(thlweb_service_assets ALL DEPENDS ${_images} ${DEDI_SERVICE_WWW}/sample.htm)
add_dependencies(THLwebService thlweb_service_assets)
set(DEDI_SERVICE_WWW ${DEDI_SERVICE_WWW} PARENT_SCOPE)

# SPDX-License-Identifier: Apache-2.0
# The Debian packages, one per install component (cpack -G DEB in a build
# configured with the prefix /usr). Each package gets its copyright and
# changelog; dependencies on shared libraries come from dpkg-shlibdeps, the
# rest is named here.
set(DEDI_DEBIAN_DIR ${CMAKE_CURRENT_LIST_DIR})
set(DEDI_MAINTAINER "Dedi maintainers <maintainers@users.noreply.c-seed-fde6f795.example>")

# component: package name; section; summary; extended description (its
# lines as the control file shows them).
set(DEDI_PACKAGES library development python tools emulator service keywright)
set(pkg_library libltarskhidlock9)
set(section_library libs)
set(summary_library "C library for Tarsk HID Dedi USB security keys")
set(text_library "LTarskHIDLock lists the keys plugged in, selects one by its serial,
reads and writes its data memory, has it encrypt and decrypt blocks and
reads its identity, through plain C functions.")
set(pkg_development libltarskhidlock-dev)
set(section_development libdevel)
set(summary_development "C library for Tarsk HID Dedi keys - development files")
set(text_development "The header LTarskHIDLock.h, the pkg-config file and the CMake package
(find_package(LTarskHIDLock)) for building programs with LTarskHIDLock.")
set(pkg_python python3-dedi-hidlock)
set(section_python python)
set(summary_python "Python module for Tarsk HID Dedi USB security keys")
set(text_python "The module dedi_hidlock offers the members of the automation class
clsHIDLock over LTarskHIDLock, with the standard library only.")
set(pkg_tools dedi-tools)
set(section_tools utils)
set(summary_tools "command-line tools for Tarsk HID Dedi USB security keys")
set(text_tools "dedi-key uses a key through LTarskHIDLock or through a sharing service;
dedi-inspect lists the keys with their identity and status.")
set(pkg_emulator dedi-emulator)
set(section_emulator devel)
set(summary_emulator "virtual Tarsk HID Dedi keys for development and tests")
set(text_emulator "The daemon dedi-emulator serves virtual keys that behave like real ones.
For developers and test machines only: programs reach its keys only when
built to accept virtual keys.")
set(pkg_service thlwebservice)
set(section_service net)
set(summary_service "shares Tarsk HID Dedi USB security keys over HTTP")
set(text_service "THLwebService serves the keys plugged into this computer to network
clients that log in, with web administration pages. It runs as the
systemd unit THLwebSvc.service under the user dedi; the first
installation creates its database with the user admin and a generated
password kept in a file only root can read.")
set(pkg_keywright keywright)
set(section_keywright utils)
set(summary_keywright "administration wizard for Tarsk HID Dedi USB security keys")
set(text_keywright "keywright sets a key's credentials, identity, AES key, data memory and
data permission table, keeps them in configuration template files and
programs keys from them, in Farsi or English.")

# The library's package carries the udev rule and the group that give access
# to keys: every package of a program that uses keys depends on it.
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS library)
set(CPACK_COMPONENT_SERVICE_DEPENDS library)
set(CPACK_COMPONENT_KEYWRIGHT_DEPENDS library)
set(CPACK_COMPONENT_PYTHON_DEPENDS library)
set(CPACK_COMPONENT_TOOLS_DEPENDS library)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3")
set(CPACK_DEBIAN_SERVICE_PACKAGE_DEPENDS "systemd")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS "passwd")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_RECOMMENDS "udev")
set(CPACK_DEBIAN_KEYWRIGHT_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_KEYWRIGHT_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-noto-core")
# The library's cache is refreshed by libc's trigger, not by scripts. Only
# this package declares the library's soname for dpkg-shlibdeps (the copy in
# dedi-emulator's private folder must not).
configure_file(${DEDI_DEBIAN_DIR}/libltarskhidlock9/shlibs.in ${CMAKE_CURRENT_BINARY_DIR}/shlibs @ONLY)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA
    ${DEDI_DEBIAN_DIR}/libltarskhidlock9/postinst ${DEDI_DEBIAN_DIR}/libltarskhidlock9/triggers
    ${CMAKE_CURRENT_BINARY_DIR}/shlibs)
set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA
    ${DEDI_DEBIAN_DIR}/python3-dedi-hidlock/postinst ${DEDI_DEBIAN_DIR}/python3-dedi-hidlock/prerm)
set(CPACK_DEBIAN_SERVICE_PACKAGE_CONTROL_EXTRA
    ${DEDI_DEBIAN_DIR}/thlwebservice/postinst ${DEDI_DEBIAN_DIR}/thlwebservice/prerm
    ${DEDI_DEBIAN_DIR}/thlwebservice/postrm ${DEDI_DEBIAN_DIR}/thlwebservice/conffiles)

# Every package carries /usr/share/doc/<package>/{copyright,changelog.gz}:
# the copyright file names the third-party parts the package carries
# (packaging/third-party/parts).
set(DEDI_THIRD_PARTY_DIR ${DEDI_DEBIAN_DIR}/../third-party)
file(GLOB _licence_texts ${DEDI_THIRD_PARTY_DIR}/licenses/*)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${DEDI_DEBIAN_DIR}/copyright ${DEDI_THIRD_PARTY_DIR}/parts ${DEDI_THIRD_PARTY_DIR}/notices.py ${_licence_texts})
set(changelog_gz ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND gzip -9n -c ${DEDI_DEBIAN_DIR}/changelog > ${changelog_gz}
  DEPENDS ${DEDI_DEBIAN_DIR}/changelog)
add_custom_target(debian_changelog ALL DEPENDS ${changelog_gz})

set(_package_names)
foreach(component IN LISTS DEDI_PACKAGES)
  list(APPEND _package_names ${pkg_${component}})
endforeach()
execute_process(COMMAND ${Python3_EXECUTABLE} ${DEDI_THIRD_PARTY_DIR}/notices.py check ${_package_names}
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

foreach(component IN LISTS DEDI_PACKAGES)
  string(TOUPPER ${component} COMPONENT)
  set(CPACK_DEBIAN_${COMPONENT}_PACKAGE_NAME ${pkg_${component}})
  set(CPACK_DEBIAN_${COMPONENT}_PACKAGE_SECTION ${section_${component}})
  set(CPACK_COMPONENT_${COMPONENT}_DESCRIPTION "${summary_${component}}\n${text_${component}}")
  set(copyright ${CMAKE_CURRENT_BINARY_DIR}/copyright/${pkg_${component}}/copyright)
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/copyright/${pkg_${component}})
  execute_process(
    COMMAND ${Python3_EXECUTABLE} ${DEDI_THIRD_PARTY_DIR}/notices.py debian-copyright ${pkg_${component}}
    OUTPUT_FILE ${copyright} COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${copyright} ${changelog_gz}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${pkg_${component}} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dedi)
set(CPACK_PACKAGE_VENDOR "Dedi maintainers")
set(CPACK_PACKAGE_CONTACT ${DEDI_MAINTAINER})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_COMPONENTS_ALL ${DEDI_PACKAGES})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The tools link the library of this build, which no installed package has
# yet; its own package is named through the component dependency above.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/lib)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
include(CPack)

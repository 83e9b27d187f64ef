# SPDX-License-Identifier: Apache-2.0
# DEDI_SANITIZE=address;undefined turns the sanitizers on for every target.
set(DEDI_SANITIZE "" CACHE STRING "Sanitizers to build with (address;undefined)")
if(DEDI_SANITIZE)
  list(JOIN DEDI_SANITIZE "," _dedi_san)
  add_compile_options(-fsanitize=${_dedi_san} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_dedi_san})
  # Asio's per-thread cache of handler memory uses a fence, which GCC warns
  # ThreadSanitizer cannot see; the cache never crosses threads.
  if("thread" IN_LIST DEDI_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-tsan)
  endif()
endif()

# SPDX-License-Identifier: Apache-2.0
# dedi_add_fuzz_target(NAME SOURCE LIBS...)
# With DEDI_FUZZ the target links libFuzzer; otherwise it is built with a small
# driver that replays the kept corpus fuzz/corpus/NAME, and ctest runs it.
function(dedi_add_fuzz_target name source)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARGN})
  if(NOT TARGET fuzz_all)
    add_custom_target(fuzz_all)
  endif()
  add_dependencies(fuzz_all ${name})
  if(DEDI_FUZZ)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/sanitizer_options.cpp)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  else()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
    if(DEDI_BUILD_TESTS)
      add_test(NAME fuzz_replay_${name}
               COMMAND ${name} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
    endif()
  endif()
endfunction()

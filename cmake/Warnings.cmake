# SPDX-License-Identifier: Apache-2.0
# Warnings are errors in our own code; third-party headers come in as system headers.
add_library(dedi_warnings INTERFACE)
target_compile_options(dedi_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wnull-dereference
  $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual>
  -Werror)

# Warnings are errors in our own code; third-party headers come in as system headers.
add_library(dedi_warnings INTERFACE)
target_compile_options(dedi_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual -Wnull-dereference
  -Werror)

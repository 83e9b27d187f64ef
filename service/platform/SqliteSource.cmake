# SPDX-License-Identifier: Apache-2.0
# dedi_sqlite3: SQLite compiled from deps/sqlite3/ (scripts/install-deps.sh
# puts the checked single-file source there).
set(DEDI_SQLITE_SOURCE_DIR ${PROJECT_SOURCE_DIR}/deps/sqlite3
    CACHE PATH "Folder with SQLite's sqlite3.c and sqlite3.h")
if(NOT EXISTS ${DEDI_SQLITE_SOURCE_DIR}/sqlite3.c)
  message(FATAL_ERROR "No SQLite source in ${DEDI_SQLITE_SOURCE_DIR}: run scripts/install-deps.sh")
endif()
add_library(dedi_sqlite3 STATIC ${DEDI_SQLITE_SOURCE_DIR}/sqlite3.c)
target_include_directories(dedi_sqlite3 SYSTEM PUBLIC ${DEDI_SQLITE_SOURCE_DIR})
# No extensions loaded from files; double-quoted strings are not identifiers.
target_compile_definitions(dedi_sqlite3 PRIVATE SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION SQLITE_DQS=0)
target_compile_options(dedi_sqlite3 PRIVATE -w)

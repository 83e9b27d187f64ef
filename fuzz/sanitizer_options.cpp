// SPDX-License-Identifier: Apache-2.0
// AddressSanitizer's defaults for the fuzz targets, whose inputs make many
// short-lived allocations: a small quarantine keeps the freed memory in the
// cache (a large one touches fresh pages for every input), and new blocks are
// not filled (use of uninitialised memory is not what AddressSanitizer
// finds). ASAN_OPTIONS still overrides both.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=8:max_malloc_fill_size=0"; }

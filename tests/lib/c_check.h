// SPDX-License-Identifier: Apache-2.0
/* Checks for the C tests of the library: failures are counted and printed
   with their line, and the program's exit code says whether any failed. */
#ifndef DEDI_TESTS_C_CHECK_H
#define DEDI_TESTS_C_CHECK_H

#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <uchar.h>

#include "LTarskHIDLock.h"

static int check_failures = 0;

#define CHECK(cond) check_true((cond) != 0, #cond, __FILE__, __LINE__)
#define CHECK_NUM(actual, expected) \
  check_num((unsigned long)(actual), (unsigned long)(expected), #actual, __FILE__, __LINE__)
/* A BSTR result against a UTF-16 literal (u"..."); NULL equals u"". */
#define CHECK_TEXT(actual, expected) check_text((actual), (expected), #actual, __FILE__, __LINE__)

static inline void check_true(int ok, const char *what, const char *file, int line) {
  if (ok) return;
  ++check_failures;
  fprintf(stderr, "%s:%d: FAILED: %s\n", file, line, what);
}

static inline void check_num(unsigned long actual, unsigned long expected, const char *what, const char *file, int line) {
  if (actual == expected) return;
  ++check_failures;
  fprintf(stderr, "%s:%d: FAILED: %s is %lu, expected %lu\n", file, line, what, actual, expected);
}

static inline size_t u16_length(const char16_t *text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

/* Prints a UTF-16 text with non-ASCII units escaped. */
static inline void print_u16(const OLECHAR *text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (text[i] >= 32 && text[i] < 127) {
      fputc(text[i], stderr);
    } else {
      fprintf(stderr, "\\u%04X", (unsigned)text[i]);
    }
  }
}

/* The length of a BSTR read straight from its documented layout, so that
   the checks need neither a linked nor a loaded library. */
static inline size_t bstr_length(BSTR text) {
  if (!text) return 0;
  uint32_t bytes;
  memcpy(&bytes, (const unsigned char *)text - 4, sizeof bytes);
  return bytes / 2;
}

static inline void check_text(BSTR actual, const char16_t *expected, const char *what, const char *file, int line) {
  const size_t length = bstr_length(actual);
  if (length == u16_length(expected) && (length == 0 || memcmp(actual, expected, 2 * length) == 0)) return;
  ++check_failures;
  fprintf(stderr, "%s:%d: FAILED: %s is \"", file, line, what);
  print_u16(actual, length);
  fprintf(stderr, "\", expected \"");
  print_u16(expected, u16_length(expected));
  fprintf(stderr, "\"\n");
}

static inline int check_summary(const char *name) {
  if (check_failures) {
    fprintf(stderr, "%s: %d check(s) FAILED\n", name, check_failures);
    return 1;
  }
  printf("%s: all checks passed\n", name);
  return 0;
}

#endif

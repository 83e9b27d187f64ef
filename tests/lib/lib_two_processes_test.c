// SPDX-License-Identifier: Apache-2.0
/* Two processes use one key at once through the library: each writes its
   own pattern into its own part of the data memory and reads it back, over
   and over. The device lock serialises their exchanges; a process that ever
   received the other's answer would read a pattern that is not its own.

   usage: lib_two_processes_test [ROUNDS]   (the key 0A1B2C3D with vendor
   code 10.20.30.40 must be plugged in: a virtual key of the daemon that
   DEDI_EMULATOR names, or one the kernel shows through dedi-emulator --uhid) */
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "c_check.h"

enum { kProcesses = 2, kBlock = 32 };

static BSTR ascii(const char *text) {
  BSTR out = SysAllocStringLen(NULL, (unsigned)strlen(text));
  for (size_t i = 0; out && text[i]; ++i) out[i] = (OLECHAR)text[i];
  return out;
}

/* One process's work; returns the number of wrong answers. */
static int run(int worker, int rounds) {
  BSTR vid = ascii("10.20.30.40");
  BSTR pwd = ascii("0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0");
  BSTR serial = ascii("0A1B2C3D");
  BSTR data = NULL;
  const unsigned start = (unsigned)(worker * 2 * kBlock);
  int wrong = 0;

  _Init();
  _SelectDevice(serial);
  if (_Get_ErrNo() != 0) {
    fprintf(stderr, "worker %d: cannot select the key: error %u\n", worker, _Get_ErrNo());
    wrong = rounds;
  }
  for (int round = 0; round < rounds && wrong == 0; ++round) {
    char pattern[64];
    const int used = snprintf(pattern, sizeof pattern, "worker %d round %d ", worker, round);
    memset(pattern + used, '.', sizeof pattern - (size_t)used);
    pattern[kBlock] = '\0';
    BSTR expected = ascii(pattern);
    _SetDataBlockStr(vid, pwd, start, kBlock, expected, NULL);
    const unsigned write_error = _Get_ErrNo();
    _GetDataBlockStr(&data, vid, pwd, start, kBlock);
    const unsigned read_error = _Get_ErrNo();
    if (write_error != 0 || read_error != 0 || SysStringLen(data) != kBlock ||
        memcmp(data, expected, 2 * kBlock) != 0) {
      fprintf(stderr, "worker %d round %d: write error %u, read error %u, wrong data\n", worker, round, write_error,
              read_error);
      ++wrong;
    }
    SysFreeString(expected);
  }
  _Finalize();
  SysFreeString(vid);
  SysFreeString(pwd);
  SysFreeString(serial);
  SysFreeString(data);
  return wrong;
}

int main(int argc, char **argv) {
  const int rounds = argc > 1 ? atoi(argv[1]) : 200;
  pid_t children[kProcesses];
  for (int worker = 0; worker < kProcesses; ++worker) {
    children[worker] = fork();
    if (children[worker] == 0) exit(run(worker, rounds) == 0 ? 0 : 1);
    CHECK(children[worker] > 0);
  }
  for (int worker = 0; worker < kProcesses; ++worker) {
    int status = 0;
    CHECK(children[worker] > 0 && waitpid(children[worker], &status, 0) == children[worker]);
    CHECK(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  return check_summary("lib_two_processes_test");
}

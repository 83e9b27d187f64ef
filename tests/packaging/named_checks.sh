# SPDX-License-Identifier: Apache-2.0
# shellcheck shell=bash
# Named checks for the packaging tests (sourced). check NAME COMMAND... runs
# one check, counts and times it and shows its output when it fails;
# checks_passed WHAT prints the counts and fails when any check failed. Each
# check's output is kept in $check_output/NAME.out. A check runs in a
# subshell with errexit, so any failing command in it fails it (bash ignores
# errexit in a function called as "f || ...").
failed=0
passed=0

check() {
  local name=$1 status=0 started=$SECONDS
  shift
  set +e
  (set -e; "$@") >"$check_output/$name.out" 2>&1
  status=$?
  set -e
  if [ "$status" -eq 0 ]; then
    passed=$((passed + 1))
    echo "PASS $name ($((SECONDS - started)) s)"
  else
    failed=$((failed + 1))
    echo "FAIL $name (exit $status, $((SECONDS - started)) s)"
    sed 's/^/   | /' "$check_output/$name.out"
  fi
}

checks_passed() {
  echo "$1: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

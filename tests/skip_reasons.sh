#!/bin/sh
# Prints why each test of the last ctest run in build directory $1 was skipped: ctest counts a
# skip but shows only the test's name, while GoogleTest wrote the reason into the log.
log="$1/Testing/Temporary/LastTest.log"
[ -f "$log" ] || exit 0
awk '
  /: Skipped$/ { grab = 1; reason = ""; next }
  grab && /^\[  SKIPPED \]/ { print "skipped " $4 ": " reason; grab = 0; next }
  grab && NF { reason = reason (reason == "" ? "" : " ") $0 }
' "$log"

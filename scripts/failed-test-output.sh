#!/usr/bin/env bash
# What each test that failed in a CTest build folder said: its failure
# messages and the end of its output. The test run prints it last, where a
# log read from its end shows it.
#   scripts/failed-test-output.sh <build folder>
set -uo pipefail
dir=$1
failed="$dir/Testing/Temporary/LastTestsFailed.log"
log="$dir/Testing/Temporary/LastTest.log"
[ -s "$failed" ] && [ -f "$log" ] || exit 0
cut -d: -f2- "$failed" | while IFS= read -r name; do
  echo "---- $dir: $name"
  # The test's section, from "Testing: <name>" to its end time line.
  awk -v name="$name" '
    $0 ~ /^[0-9]+\/[0-9]+ Testing: / { inside = (substr($0, index($0, ": ") + 2) == name); next }
    inside && $0 ~ ("^\"" name "\" end time") { inside = 0 }
    inside { print }
  ' "$log" | awk '
    { line[NR] = $0 }
    / Failure$/ { for (k = 0; k <= 6; k++) keep[NR + k] = 1 }
    /^\[  FAILED  \]|^FAIL |Timeout|Exception|Segmentation|Assertion|wine: / { keep[NR] = 1 }
    END {
      shown = 0
      for (i = 1; i <= NR && shown < 80; i++) if (keep[i]) { print line[i]; shown++ }
      print "  (its last lines:)"
      for (i = (NR > 12 ? NR - 11 : 1); i <= NR; i++) print line[i]
    }'
done

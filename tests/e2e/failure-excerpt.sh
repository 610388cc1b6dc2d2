#!/usr/bin/env bash
# What a browser test file that failed said: each failed test with its
# error and where it stood, and the end of its log. The test run prints it
# last, where a log read from its end shows it.
#   failure-excerpt.sh <file> <its log>
set -u
file=$1 log=$2
echo "---- browser: $file"
awk '
  /^ *not ok / { block = 1; n = 0; in_stack = 0 }
  {
    keep = 0
    if (block) {
      n++
      if (/^ *\.\.\.$/) { keep = 1; block = 0 }
      else if (/^ *stack: \|-$/) { keep = 1; in_stack = 1; s = 0 }
      else if (in_stack) keep = ++s <= 3
      else keep = n <= 30 && !/^ *(duration_ms|code|name|operator|type):/
    }
    if (/^# .*(past its time limit|left processes running)/) keep = 1
    if (keep && shown < 120) { print; shown++ }
  }
' "$log"
echo "  (its last lines:)"
tail -n 12 "$log"

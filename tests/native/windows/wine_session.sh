#!/usr/bin/env bash
# The Windows tests' shared Wine session.
#   wine_session.sh start <wine64> <wineserver>   make the prefix, then keep
#                                                 one wineserver and Wine's
#                                                 own processes up for the run
#   wine_session.sh stop <wine64> <wineserver>    end them
# Wine's own processes (services, explorer, plugplay, ...) are started by the
# first program that needs them and keep that program's standard handles
# while the server lives: a test that happened to start them had its output
# held open, and so its end delayed, until the last Wine program of the run
# ended. Started here, with no output to hold, they belong to no test.
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix (CTest sets one in the build folder)}"
what=$1 wine=$2 wineserver=$3
case "$what" in
  start)
    # A server left by a run that was cut short is not this run's.
    "$wineserver" -k </dev/null >/dev/null 2>&1 && "$wineserver" -w </dev/null >/dev/null 2>&1
    mkdir -p "$WINEPREFIX"
    setsid "$wineserver" -p </dev/null >/dev/null 2>&1
    # A session that does not come up is not left running.
    trap '"$wineserver" -k </dev/null >/dev/null 2>&1' EXIT
    # A new prefix is made by wineboot; an existing one is brought up. Either
    # way it is whole once a program has run in it to its end.
    setsid "$wine" wineboot --init </dev/null >/dev/null 2>&1
    out=$(setsid "$wine" cmd /c echo ready </dev/null 2>/dev/null | tr -d '\r')
    [ "$out" = ready ] || { echo "Wine does not run programs in $WINEPREFIX (it said: ${out:-nothing})"; exit 1; }
    trap - EXIT
    echo "Wine session up in $WINEPREFIX"
    ;;
  stop)
    "$wineserver" -k </dev/null >/dev/null 2>&1 || true
    "$wineserver" -w </dev/null >/dev/null 2>&1 || true
    ;;
  *) echo "usage: wine_session.sh start|stop <wine64> <wineserver>" >&2; exit 2 ;;
esac

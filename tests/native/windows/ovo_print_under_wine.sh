#!/usr/bin/env bash
# ovo-print.exe under Wine, against the printers Wine takes from CUPS: first
# a private cupsd with no queue, then with capture queues whose backend
# keeps every job. Checks the answer lines, the ESC/POS bytes that reach the
# queue and the PostScript pages that Wine's driver makes of the GDI jobs.
#   ovo_print_under_wine.sh <wine64> <ovo-print.exe>
set -uo pipefail
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix (CTest sets one in the build folder)}"
wine=$1
exe=$2
work=$(mktemp -d /tmp/ovo-wine-XXXXXX)  # short: the socket path must fit
cupsd_pid=
cleanup() {
  [ -n "$cupsd_pid" ] && kill "$cupsd_pid" 2>/dev/null && wait "$cupsd_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
passed=0
check() {  # name, expected, actual
  if [ "$2" == "$3" ]; then
    passed=$((passed + 1))
    printf 'ok   %s: %s\n' "$1" "${3//$'\n'/ | }"
  else
    failures=$((failures + 1))
    printf 'FAIL %s\n  expected: %s\n  actual:   %s\n' "$1" "$2" "$3"
  fi
}

# ---- a private cupsd ----
chmod 0755 "$work"
mkdir -p "$work"/{conf,bin/backend,spool,tmp,cache,state,log,out}
chmod 1777 "$work/tmp" "$work/out"
ln -s /usr/lib/cups/filter "$work/bin/filter"
[ -d /usr/lib/cups/daemon ] && ln -s /usr/lib/cups/daemon "$work/bin/daemon"
cat > "$work/conf/cups-files.conf" <<CONF
ServerRoot $work/conf
ServerBin $work/bin
RequestRoot $work/spool
TempDir $work/tmp
CacheDir $work/cache
StateDir $work/state
AccessLog $work/log/access_log
ErrorLog $work/log/error_log
PageLog $work/log/page_log
CONF
cat > "$work/conf/cupsd.conf" <<CONF
Listen $work/cups.sock
LogLevel info
Browsing Off
WebInterface No
DefaultAuthType None
<Location />
Order allow,deny
Allow all
</Location>
CONF
# Copies each job to the path after "capture:"; the rename makes it appear whole.
cat > "$work/bin/backend/capture" <<'BACKEND'
#!/bin/sh
if [ $# -eq 0 ]; then echo 'direct capture "Unknown" "Capture"'; exit 0; fi
out="${DEVICE_URI#*:}"
if [ -n "$6" ]; then cat "$6" > "$out.part"; else cat > "$out.part"; fi || exit 1
mv "$out.part" "$out"
BACKEND
chmod 0700 "$work/bin/backend/capture"  # root's own: cupsd runs it as root

export CUPS_SERVER=$work/cups.sock
unset LPDEST PRINTER
/usr/sbin/cupsd -f -c "$work/conf/cupsd.conf" -s "$work/conf/cups-files.conf" </dev/null >/dev/null 2>&1 &
cupsd_pid=$!
for _ in $(seq 100); do
  lpstat -r 2>/dev/null | grep -q 'scheduler is running' && break
  sleep 0.1
done

# The answer line and the exit code of one run; the ticket on standard input.
ovo() {  # input, words...
  local input=$1
  shift
  local out
  out=$(printf '%b' "$input" | "$wine" "$exe" "$@" 2>/dev/null)
  echo "$out rc=$?"
}

wait_for() {
  for _ in $(seq 200); do [ -f "$1" ] && return 0; sleep 0.1; done
  return 1
}

# ---- no printer ----
check "list, no printer" '{"printers":[]} rc=0' "$(ovo '' list)"
check "paper, no printer" '{"columns":32,"found":false} rc=0' "$(ovo '' paper Kitchen)"
check "print escpos, no printer" \
  '{"error":"Printer \"Kitchen\" was not found on this PC. Check the name in Kitchen setup."} rc=1' \
  "$(ovo 'x' print Kitchen escpos)"
for kind in thermal normal; do
  check "print $kind, no printer" \
    '{"error":"Printer \"Kitchen\" was not found on this PC. Check the bill printer settings."} rc=1' \
    "$(ovo 'x' print Kitchen $kind)"
done

# ---- three queues, Kitchen the default ----
for q in Kitchen Bar_Roll Office; do
  lpadmin -p "$q" -E -v "capture:$work/out/$q" -m raw 2>/dev/null
done
lpadmin -d Kitchen

check "list" '{"printers":[{"connection":"other","isDefault":false,"name":"Bar_Roll","port":"CUPS:Bar_Roll"},{"connection":"other","isDefault":true,"name":"Kitchen","port":"CUPS:Kitchen"},{"connection":"other","isDefault":false,"name":"Office","port":"CUPS:Office"}]} rc=0' \
  "$(ovo '' list extra words)"
paper=$(ovo '' paper '  Office ')
case "$paper" in
  '{"columns":42,"found":true,"paperMm":'*',"paperName":"'?*'","printableMm":'*'} rc=0') check "paper" "$paper" "$paper" ;;
  *) check "paper" 'found, 42 columns and a paper name' "$paper" ;;
esac
check "usage" '{"error":"usage: ovo-print list | paper <printer> | print <printer> <kind> <document> (the text on standard input)"} rc=1' \
  "$(ovo '' LIST)"
check "blank ticket" '{"error":"There is nothing to print."} rc=1' "$(ovo ' \n\n ' print Kitchen escpos)"
check "bad kind" '{"error":"The printer type must be thermal, normal or escpos."} rc=1' "$(ovo 'x' print Kitchen Escpos)"

# ESC/POS: the exact stream reaches the queue as one raw job.
check "print escpos" '{"printed":true} rc=0' \
  "$(ovo '\x1dD:32\n\x1dT:200;bc;CAFE\n\x1dQR:abc\n' print Kitchen escpos 'Order 12')"
expected="$work/expected.bin"
printf '\x1b\x40' > "$expected"
printf '\x1b\x61\x01\x1b\x45\x01\x1d\x21\x11CAFE\x0a\x1d\x21\x00\x1b\x4d\x00\x1b\x45\x00\x1b\x61\x00' >> "$expected"
printf '\x1b\x61\x01\x1d\x28\x6b\x04\x00\x31\x41\x32\x00\x1d\x28\x6b\x03\x00\x31\x43\x06' >> "$expected"
printf '\x1d\x28\x6b\x03\x00\x31\x45\x31\x1d\x28\x6b\x06\x00\x31\x50\x30abc' >> "$expected"
printf '\x1d\x28\x6b\x03\x00\x31\x51\x30\x0a\x1b\x61\x00' >> "$expected"
printf '\x0a\x0a\x0a\x0a\x1d\x56\x42\x00' >> "$expected"
if wait_for "$work/out/Kitchen" && cmp -s "$expected" "$work/out/Kitchen"; then
  check "escpos bytes" same same
else
  check "escpos bytes" "$(od -An -tx1 "$expected" | tr -d '\n')" "$(od -An -tx1 "$work/out/Kitchen" 2>/dev/null | tr -d '\n')"
fi

# The driver layouts: Wine's PostScript driver makes the job; its text and
# pages are read back with Ghostscript.
page_text() { gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=txtwrite -sOutputFile=- "$1" 2>/dev/null | tr -d '\r' | sed 's/^ *//; s/ *$//'; }
pages() { sed -n 's/^%%Pages: \([0-9][0-9]*\)$/\1/p' "$1" | tail -n1; }
title() { sed -n 's/^%%Title: //p' "$1" | head -n1; }

check "print thermal" '{"printed":true} rc=0' \
  "$(ovo 'Table 4\nAnita\n1 Cr\xc3\xa8me br\xc3\xbbl\xc3\xa9e 6,50 \xe2\x82\xac\n\x1dB:Total 6,50\n\x1dQR:https://example.invalid/r/12\n' print Bar_Roll)"
if wait_for "$work/out/Bar_Roll"; then
  check "thermal: document name" "Tavolen bill" "$(title "$work/out/Bar_Roll")"
  check "thermal: pages" 1 "$(pages "$work/out/Bar_Roll")"
  check "thermal: text" $'Table 4\nAnita\n1 Crème brûlée 6,50 €\nTotal 6,50' "$(page_text "$work/out/Bar_Roll")"
  # The QR code is drawn as filled squares.
  squares=$(grep -c '^closepath$' "$work/out/Bar_Roll")
  [ "$squares" -gt 100 ] && check "thermal: QR squares" drawn drawn || check "thermal: QR squares" "over 100" "$squares"
else
  check "thermal job" "a job in the queue" "none"
fi

ticket=''
for i in $(seq 1 120); do ticket+="Line $i\n"; done
check "print normal" '{"printed":true} rc=0' "$(ovo "$ticket" print Office normal 'Report Z')"
if wait_for "$work/out/Office"; then
  check "normal: document name" "Report Z" "$(title "$work/out/Office")"
  # A4 at Wine's 300 dots per inch: 47 lines of 11 points a page.
  check "normal: pages" 3 "$(pages "$work/out/Office")"
  text=$(page_text "$work/out/Office")
  check "normal: first and last line" $'Line 1\nLine 120' "$(printf '%s\n' "$text" | sed -n '1p;$p')"
else
  check "normal job" "a job in the queue" "none"
fi

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]

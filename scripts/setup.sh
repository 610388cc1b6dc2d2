#!/usr/bin/env bash
# Installs everything the build, the tests and the demo need: Debian packages
# and the npm packages of the interface and test projects. Idempotent; when
# everything is present it only checks. --bench adds the benchmarks' own
# packages (nginx, wrk), which the tests never use.
set -euo pipefail
cd "$(dirname "$0")/.."

lists=(scripts/debian-packages.txt)
[ "${1:-}" = "--bench" ] && lists+=(bench/debian-packages.txt)
mapfile -t packages < <(cat "${lists[@]}" | grep -v -e '^#' -e '^$')
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
  # Debian starts nginx on port 80 when it installs it; the benchmark runs
  # its own copies inside a network namespace.
  if [[ " ${missing[*]} " == *" nginx"* ]]; then
    "${sudo_cmd[@]}" service nginx stop >/dev/null 2>&1 || true
  fi
fi

for dir in web tests/main-pc tests/e2e; do
  [ -f "$dir/package.json" ] || continue
  stamp="$dir/node_modules/.package-lock.json"
  if [ ! -f "$stamp" ] || [ "$dir/package-lock.json" -nt "$stamp" ]; then
    echo "setup: npm ci in $dir"
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
done
echo "setup: ready"

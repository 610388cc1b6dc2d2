#!/usr/bin/env bash
# The benchmark proper; bench/run.sh starts it inside `unshare -n`.
set -euo pipefail
build_dir=$(realpath "$1")
seconds=${BENCH_SECONDS:-4}
rounds=${BENCH_ROUNDS:-3}
ip link set lo up

work=$(mktemp -d)
chmod 755 "$work"  # nginx's workers (nobody) keep request bodies under it
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 30 \
  -subj /CN=localhost -addext "subjectAltName=IP:127.0.0.1" 2>/dev/null
fingerprint=$(openssl x509 -outform DER -in "$work/cert.pem" | sha256sum | cut -d' ' -f1)

main_pc_port=8443
proxy_port=8080
body='{"items":[{"id":1,"name":"Masala dosa","priceMinor":12000}]}'
nginx_conf() {  # name workers server-block
  mkdir -p "$work/$1"
  cat > "$work/$1/nginx.conf" <<CONF
worker_processes $2;
pid $work/$1/nginx.pid;
error_log $work/$1/error.log warn;
daemon off;
events { worker_connections 4096; }
http {
  access_log off;
  client_body_temp_path $work/$1/body;
  proxy_temp_path $work/$1/proxy;
  keepalive_requests 1000000;
  client_max_body_size 30m;
  $3
}
CONF
}
nginx_conf main-pc 4 "server {
    listen 127.0.0.1:$main_pc_port ssl;
    ssl_certificate $work/cert.pem;
    ssl_certificate_key $work/key.pem;
    location / { default_type application/json; return 200 '$body'; }
  }"
nginx_conf proxy 2 "upstream main_pc { server 127.0.0.1:$main_pc_port; keepalive 64; }
  server {
    listen 127.0.0.1:$proxy_port;
    # Bodies of the benchmark's size stay in memory, as the relay keeps them.
    client_body_buffer_size 2m;
    location / {
      proxy_pass https://main_pc;
      proxy_http_version 1.1;
      proxy_set_header Connection \"\";
      proxy_ssl_session_reuse on;
    }
  }"
nginx -c "$work/main-pc/nginx.conf" & pids+=($!)
nginx -c "$work/proxy/nginx.conf" & pids+=($!)

coproc RELAY { "$build_dir/bench/bench_relay" 127.0.0.1 "$main_pc_port" "$fingerprint"; }
pids+=($RELAY_PID)
read -r relay_port <&"${RELAY[0]}"
sleep 0.5

cat > "$work/post.lua" <<'LUA'
wrk.method = "POST"
wrk.body = string.rep("x", 1048576)
wrk.headers["Content-Type"] = "application/octet-stream"
LUA
# A till's everyday write: a small JSON body.
cat > "$work/small-post.lua" <<'LUA'
wrk.method = "POST"
wrk.body = '{"kind":"in","amountMinor":50000,"note":"float"}'
wrk.headers["Content-Type"] = "application/json"
LUA

# Prints "req/s p50_ms p99_ms" for one wrk run.
measure() {  # url connections [script]
  local script=()
  [ -n "${3:-}" ] && script=(-s "$3")
  wrk -t "$(( $2 < 2 ? 1 : 2 ))" -c "$2" -d "${seconds}s" --latency "${script[@]}" "$1" |
    awk 'function ms(v) { if (v ~ /us$/) return v / 1000; if (v ~ /ms$/) return v + 0; if (v ~ /s$/) return v * 1000; return v }
         /Requests\/sec/ { rate = $2 }
         $2 == "requests" && $3 == "in" { total = $1 }
         /Non-2xx or 3xx responses/ { failed += $NF }
         /Socket errors/ { gsub(",", ""); failed += $4 + $6 + $8 + $10 }
         $1 == "50%" { p50 = ms($2) }
         $1 == "99%" { p99 = ms($2) }
         END { if (total > 0) rate = rate * (total - failed) / total  # answered requests only
               printf "%.0f %.3f %.3f %d\n", rate, p50, p99, failed }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

failures=()
printf '%-11s %5s | %-28s | %-28s | %-28s | %s\n' workload conns "direct req/s p50 p99 (ms)" \
  "relay req/s p50 p99 (ms)" "nginx proxy req/s p50 p99" "relay/nginx"
for workload in get small-post post; do
  script=""; path=/api/v1/menu
  [ $workload = small-post ] && script="$work/small-post.lua" && path=/api/v1/shifts/7/cash
  [ $workload = post ] && script="$work/post.lua" && path=/api/v1/upload
  for conns in 1 32; do
    declare -A results=()
    for target in direct relay nginx; do results[$target]=""; done
    for _ in $(seq "$rounds"); do
      for target in direct relay nginx; do
        case $target in
          direct) url="https://127.0.0.1:$main_pc_port$path" ;;
          relay) url="http://127.0.0.1:$relay_port$path" ;;
          nginx) url="http://127.0.0.1:$proxy_port$path" ;;
        esac
        results[$target]+="$(measure "$url" "$conns" "$script")"$'\n'
      done
    done
    line=$(printf '%-11s %5s' "$workload" "$conns")
    declare -A rate=()
    for target in direct relay nginx; do
      r=$(printf '%s' "${results[$target]}" | awk '{print $1}' | median)
      p50=$(printf '%s' "${results[$target]}" | awk '{print $2}' | median)
      p99=$(printf '%s' "${results[$target]}" | awk '{print $3}' | median)
      failed=$(printf '%s' "${results[$target]}" | awk '{ n += $4 } END { print n + 0 }')
      rate[$target]=$r
      [ "$failed" -gt 0 ] && r="$r!" && failures+=("$workload x$conns $target: $failed requests failed")
      line+=$(printf ' | %9s %8s %8s' "$r" "$p50" "$p99")
    done
    line+=$(awk -v a="${rate[relay]}" -v b="${rate[nginx]}" 'BEGIN { printf " | %.2fx", a / b }')
    echo "$line"
  done
done

for failure in "${failures[@]}"; do echo "! $failure (the rate counts answered requests only)"; done

echo
echo "event sockets (bench/events_relay_bench):"
"$build_dir/bench/events_relay_bench" "${BENCH_EVENT_SOCKETS:-100}" 200 2000

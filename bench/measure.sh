# Shared by the start-up measurements: sourced, not run.
# compare LABEL_A LABEL_B RUNS -- command A... -- command B...
# starts A and B alternately RUNS times (after one start each to warm the
# caches), and prints the median time of each, spawn to exit, and B / A;
# then, where both programs say when their window was up ("saltmere-shown-at
# NS" on standard error, SALTMERE_QUIT_WHEN_SHOWN), the same from spawn to
# window, without what the programs and the kernel do to end them.

# Microseconds from spawn to exit, then to the window (0 when not said).
us() {
  local t0 t1 err shown
  err=$(mktemp)
  t0=$(date +%s%N)
  "$@" >/dev/null 2>"$err"
  t1=$(date +%s%N)
  shown=$(sed -n 's/^saltmere-shown-at \([0-9]*\)$/\1/p' "$err" | tail -n 1)
  rm -f "$err"
  echo "$(( (t1 - t0) / 1000 )) $(( ${shown:-0} > 0 ? (${shown:-0} - t0) / 1000 : 0 ))"
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

compare() {
  local label_a=$1 label_b=$2 runs=$3
  shift 4
  local a=() b=() in_b=0 arg
  for arg in "$@"; do
    if [ "$arg" = "--" ]; then in_b=1; elif [ $in_b = 0 ]; then a+=("$arg"); else b+=("$arg"); fi
  done
  "${a[@]}" >/dev/null 2>&1 || true; "${b[@]}" >/dev/null 2>&1 || true
  local ta=() tb=() sa=() sb=() i r
  for ((i = 0; i < runs; i++)); do
    r=$(us "${a[@]}"); ta+=("${r% *}"); sa+=("${r#* }")
    r=$(us "${b[@]}"); tb+=("${r% *}"); sb+=("${r#* }")
  done
  local ma mb
  ma=$(printf '%s\n' "${ta[@]}" | median)
  mb=$(printf '%s\n' "${tb[@]}" | median)
  printf '%-22s median %s us over %s runs (spawn to exit)\n' "$label_a:" "$ma" "$runs"
  printf '%-22s median %s us over %s runs (spawn to exit)\n' "$label_b:" "$mb" "$runs"
  awk -v b="$mb" -v a="$ma" 'BEGIN {printf "ratio:                 %.2fx\n", b / a}'
  # Only where every start said when its window was up.
  if ! printf '%s\n' "${sa[@]}" "${sb[@]}" | grep -qx 0; then
    ma=$(printf '%s\n' "${sa[@]}" | median)
    mb=$(printf '%s\n' "${sb[@]}" | median)
    printf '%-22s median %s us over %s runs (spawn to window)\n' "$label_a:" "$ma" "$runs"
    printf '%-22s median %s us over %s runs (spawn to window)\n' "$label_b:" "$mb" "$runs"
    awk -v b="$mb" -v a="$ma" 'BEGIN {printf "ratio to window:       %.2fx\n", b / a}'
  fi
}

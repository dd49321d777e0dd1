# Shared by the start-up measurements: sourced, not run.
# compare LABEL_A LABEL_B RUNS -- command A... -- command B...
# starts A and B alternately RUNS times (after one start each to warm the
# caches), and prints the median time of each, spawn to exit, and B / A.

us() { local t0 t1; t0=$(date +%s%N); "$@" >/dev/null 2>&1; t1=$(date +%s%N); echo $(( (t1 - t0) / 1000 )); }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

compare() {
  local label_a=$1 label_b=$2 runs=$3
  shift 4
  local a=() b=() in_b=0 arg
  for arg in "$@"; do
    if [ "$arg" = "--" ]; then in_b=1; elif [ $in_b = 0 ]; then a+=("$arg"); else b+=("$arg"); fi
  done
  "${a[@]}" >/dev/null 2>&1 || true; "${b[@]}" >/dev/null 2>&1 || true
  local ta=() tb=() i
  for ((i = 0; i < runs; i++)); do
    ta+=("$(us "${a[@]}")")
    tb+=("$(us "${b[@]}")")
  done
  local ma mb
  ma=$(printf '%s\n' "${ta[@]}" | median)
  mb=$(printf '%s\n' "${tb[@]}" | median)
  printf '%-22s median %s us over %s runs\n' "$label_a:" "$ma" "$runs"
  printf '%-22s median %s us over %s runs\n' "$label_b:" "$mb" "$runs"
  awk -v b="$mb" -v a="$ma" 'BEGIN {printf "ratio:                 %.2fx\n", b / a}'
}

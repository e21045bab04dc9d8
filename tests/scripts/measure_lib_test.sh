#!/usr/bin/env bash
# The figures scripts/measure-show computes from what it read: the window
# thread's sleep in state D from perf's scheduler events, the processor time
# of a process's threads and its share of one core.
#   measure_lib_test.sh
set -uo pipefail
source "$(dirname "$0")/../../scripts/measure-lib.sh"
failures=0
check() {  # NAME EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    echo "FAIL $1: expected '$2', got '$3'"
    failures=$((failures + 1))
  fi
}

# Lines as `perf script -F tid,time,event,trace` prints them; thread 500 is
# measured, the others sleep and wake beside it.
out() {  # TIME TID STATE: TID switched away in STATE
  echo "$2   $1: sched:sched_switch: prev_comm=tavrel prev_pid=$2 prev_prio=120 prev_state=$3 ==> next_comm=swapper/1 next_pid=0 next_prio=120"
}
back() {  # TIME TID: TID switched in
  echo "0   $1: sched:sched_switch: prev_comm=swapper/1 prev_pid=0 prev_prio=120 prev_state=R ==> next_comm=tavrel next_pid=$2 next_prio=120"
}
wake() {  # TIME TID
  echo "31   $1: sched:sched_wakeup: comm=tavrel pid=$2 prio=120 target_cpu=001"
}

# Each case: name, events, BEGIN_US SPLIT_US END_US, expected
# "START_MS AFTER_MS SLEEPS LONGEST_MS".
cases=(
  "a disk sleep while counting"
  "$(out 10.000000 500 D; wake 10.050000 500; back 10.060000 500)"
  "1000000 5000000 20000000" "0.0 50.0 1 50.0"

  "sleeps other than D are not counted (S, preempted R+, idle I)"
  "$(out 10.0 500 S; wake 10.5 500; back 10.5 500; out 11.0 500 R+; back 11.2 500; out 12.0 500 I; wake 12.3 500)"
  "1000000 5000000 20000000" "0.0 0.0 0 0.0"

  "the sleep ends at the wakeup, not at the later switch in"
  "$(out 10.000 500 D; wake 10.004 500; back 10.100 500)"
  "1000000 5000000 20000000" "0.0 4.0 1 4.0"

  "with no wakeup seen, the sleep ends at the switch in"
  "$(out 10.000 500 D; back 10.030 500)"
  "1000000 5000000 20000000" "0.0 30.0 1 30.0"

  "a sleep across the split goes to both sides"
  "$(out 4.990 500 D; wake 5.010 500)"
  "1000000 5000000 20000000" "10.0 10.0 1 10.0"

  "sleeps of the run's start are apart from the counting's"
  "$(out 2.000 500 D; wake 2.100 500; out 3.000 500 D; wake 3.020 500; out 8.000 500 D; wake 8.007 500; out 9.000 500 D; wake 9.003 500)"
  "1000000 5000000 20000000" "120.0 10.0 2 7.0"

  "parts before the begin and after the end are left out"
  "$(out 0.900 500 D; wake 1.100 500; out 19.950 500 D; wake 20.200 500)"
  "1000000 5000000 20000000" "100.0 50.0 1 50.0"

  "a sleep still going when the recording ends lasts to the end"
  "$(out 19.000 500 D)"
  "1000000 5000000 20000000" "0.0 1000.0 1 1000.0"

  "killable disk sleep (D|K) counts"
  "$(out 10.000 500 'D|K'; wake 10.025 500)"
  "1000000 5000000 20000000" "0.0 25.0 1 25.0"

  "other threads' sleeps, and ids that merely contain the thread's, are not counted"
  "$(out 10.0 5000 D; wake 10.5 5000; out 11.0 1500 D; wake 11.5 1500; out 12.0 500 S; wake 12.1 500)"
  "1000000 5000000 20000000" "0.0 0.0 0 0.0"

  "a wakeup of another thread does not end the sleep"
  "$(out 10.000 500 D; wake 10.010 501; wake 10.040 500)"
  "1000000 5000000 20000000" "0.0 40.0 1 40.0"

  "a thread never seen switched"
  "$(out 10.0 501 D; wake 10.5 501)"
  "1000000 5000000 20000000" "none"
)
for ((i = 0; i < ${#cases[@]}; i += 4)); do
  read -r begin split_at end <<<"${cases[i + 2]}"
  check "d_sleep: ${cases[i]}" "${cases[i + 3]}" "$(d_sleep 500 "$begin" "$split_at" "$end" <<<"${cases[i + 1]}")"
done

# Processor time past 2^31 ns (2.1 s) and past 2^32 stays whole.
check "sum_ns past 2^31" 3000000005 "$(printf '2000000000 5 1\n1000000005 7 2\n' | sum_ns)"
check "sum_ns past 2^32" 4294967301 "$(printf '4294967296 0 0\n5 0 0\n' | sum_ns)"
check "sum_ns of no threads" 0 "$(sum_ns </dev/null)"

# NS SECONDS EXPECTED
percents=(
  "1500000000 60 2.500"
  "4000000 10 0.040"
  "0 10 0.000"
  "5000000000 0 0.000"
)
for row in "${percents[@]}"; do
  read -r ns seconds expected <<<"$row"
  check "cpu_percent $ns ns over $seconds s" "$expected" "$(cpu_percent "$ns" "$seconds")"
done

[ "$failures" -eq 0 ] && echo "measure_lib_test: all cases pass"
exit $((failures > 0))

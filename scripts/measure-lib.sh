# The figures of scripts/measure-show: what it reads of a process and how it
# sums it up. Sourced.

# CPU time in nanoseconds of a process's threads, as the scheduler counts it
# (the clock uses well under 1 % of a core: whole 10 ms ticks would leave
# the figure a few ticks wide over a minute).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | sum_ns; }
# The sum of the first column of stdin, whole. Printed with %.0f: awk's %d
# stops at 2^31 - 1 (2.1 s) in mawk; a double holds whole nanoseconds up to
# 2^53 (104 days).
sum_ns() { awk '{s += $1} END {printf "%.0f\n", s}'; }
# The thread ids, so a thread that ended meanwhile, whose time would be
# lost, is reported.
threads() { ls /proc/"$1"/task 2>/dev/null | sort | tr '\n' ' '; }
rss_kb() { awk '/VmRSS/ {print $2}' "/proc/$1/status"; }
hwm_kb() { awk '/VmHWM/ {print $2}' "/proc/$1/status"; }

# cpu_percent NS SECONDS: NS nanoseconds of processor time over SECONDS of
# wall time, in percent of one core, three decimals.
cpu_percent() { awk -v ns="$1" -v s="$2" 'BEGIN {printf "%.3f\n", (s > 0 ? ns / 1e9 / s * 100 : 0)}'; }

# sample_peak_rss PID FILE: every 50 ms until FILE.stop exists or PID ends,
# the highest VmRSS seen so far into FILE (kB). The peak is what was
# sampled, not VmHWM: the kernel folds the resident size into VmHWM only at
# some moments, and VmHWM read at the end was seen lower than a sample.
# Bash alone reads the status file, so the sampler adds no process a look.
sample_peak_rss() {
  local peak=0 key value _
  while [ ! -e "$2.stop" ] && [ -r "/proc/$1/status" ]; do
    while read -r key value _; do
      [ "$key" = VmRSS: ] && [ "$value" -gt "$peak" ] && { peak=$value; echo "$peak" >"$2"; }
    done <"/proc/$1/status" 2>/dev/null
    sleep 0.05
  done
}

# Whether perf can record the scheduler's tracepoints here (Debian's
# linux-perf, run as root or with kernel.perf_event_paranoid at most -1).
perf_usable() { command -v perf >/dev/null && perf stat -e sched:sched_switch true >/dev/null 2>&1; }

# sched_record FILE COMM...: records, until it gets SIGINT, every switch
# from and to a thread named one of COMM (as /proc/PID/comm has it, at most
# 15 bytes) and every wakeup of one, on all processors, with CLOCK_MONOTONIC
# time stamps. Runs perf in the foreground: start it with &.
sched_record() {
  local file=$1 switches="" wakeups="" comm
  shift
  for comm in "$@"; do
    switches+="${switches:+ || }prev_comm == \"$comm\" || next_comm == \"$comm\""
    wakeups+="${wakeups:+ || }comm == \"$comm\""
  done
  exec perf record -q -a -k CLOCK_MONOTONIC -o "$file" -e sched:sched_switch --filter "$switches" \
    -e sched:sched_wakeup --filter "$wakeups"
}
# sched_text FILE: the recorded events, one a line, as d_sleep reads them.
sched_text() { perf script -i "$1" -F tid,time,event,trace 2>/dev/null; }

# d_sleep TID BEGIN_US SPLIT_US END_US: from `perf script -F
# tid,time,event,trace` lines of sched_switch and sched_wakeup on stdin, how
# long thread TID slept uninterruptibly (state D: waiting for the disk, as a
# rule) between BEGIN_US and END_US (CLOCK_MONOTONIC microseconds), split
# at SPLIT_US. A sleep runs from the switch away from TID in state D to its
# wakeup (or, with no wakeup seen, to its next switch in); the part of a
# sleep outside BEGIN to END is left out. Prints "START_MS AFTER_MS SLEEPS
# LONGEST_MS": the sleep before and after SPLIT, how many sleeps reach past
# SPLIT and the longest part of one after it; "none" when TID was never
# seen switched.
d_sleep() {
  awk -v tid="$1" -v begin="$2" -v split_at="$3" -v end="$4" '
    function field(name,   i) {
      for (i = 1; i <= NF; i++) if (index($i, name "=") == 1) return substr($i, length(name) + 2)
      return ""
    }
    # The part of the sleep from a to b in from..to.
    function part(a, b, from, to) {
      if (a < from) a = from
      if (b > to) b = to
      return b > a ? b - a : 0
    }
    function woke(at,   before, after) {
      if (asleep == "") return
      before = part(asleep, at, begin, split_at)
      after = part(asleep, at, split_at, end)
      start_us += before
      after_us += after
      if (after > 0) sleeps++
      if (after > longest) longest = after
      asleep = ""
    }
    {
      t = $2; sub(/:$/, "", t); t = t * 1e6
      if ($3 == "sched:sched_switch:") {
        if (field("prev_pid") == tid) {
          seen = 1
          state = field("prev_state")
          if (("|" state "|") ~ /\|D\|/) asleep = t
        }
        if (field("next_pid") == tid) { seen = 1; woke(t) }
      } else if ($3 == "sched:sched_wakeup:" && field("pid") == tid) {
        woke(t)
      }
    }
    END {
      if (asleep != "") woke(end)
      if (!seen) { print "none"; exit }
      printf "%.1f %.1f %d %.1f\n", start_us / 1000, after_us / 1000, sleeps, longest / 1000
    }'
}

#!/usr/bin/env python3
"""Where a paced serial firmware write loses its time.

  serial_stall_trace.py trace FILE [--stall-ms N] [--list N]
      FILE: markdev's trace (MARKDEV_DEBUG=1 or 2, MARKDEV_DEBUG_FILE) of one
      or more firmware writes. Prints the chunk times ("WC 1", "WC 2"
      commands) as a histogram and lists every chunk slower than N ms
      (default 10) with the frames it exchanged (level 2): a stall with
      repeated frames or 'T' answers is the protocol's, one with a single
      request and answer was spent waiting. Tracing adds a write per line:
      on a busy machine it slows the write it traces.

  serial_stall_trace.py sched FILE --host PID --sim PID [--stall-ms N]
      FILE: "perf sched timehist -w" output recorded while the write ran
      (perf sched record). Cuts the time into request/answer cycles (from one
      write by the host to the next) and, for the cycles slower than N ms,
      adds up how long each party waited runnable for a processor: the host
      program, omrsim, and the kernel workers that carry pseudo-terminal
      bytes. What is left was spent sleeping: omrsim's paced line, or a
      wait nobody was runnable for.
"""
import argparse
import collections
import math
import re
import sys

EDGES_MS = [6, 7, 8, 10, 20, 50]
COMMAND = re.compile(r'^markdev: "(?P<text>.*)" -> (?P<result>.*) \((?P<ms>[\d.]+) ms\)$')
FRAME = re.compile(r"^markdev: (?P<line>[<>] .*)$")
SCHED = re.compile(r"^\s*(?P<t>\d+\.\d+)\s+\[\d+\]\s+(?P<task>\S+)\s+(?P<rest>.*)$")


def histogram(values):
    bins = collections.OrderedDict()
    for i in range(len(EDGES_MS) + 1):
        lo = 0 if i == 0 else EDGES_MS[i - 1]
        hi = EDGES_MS[i] if i < len(EDGES_MS) else None
        bins[f"{lo}_{'' if hi is None else hi}"] = sum(1 for v in values if v >= lo and (hi is None or v < hi))
    return bins


def percentile(values, q):
    if not values:
        return 0.0
    ordered = sorted(values)
    rank = max(1, math.ceil(q * len(ordered)))
    return ordered[min(rank, len(ordered)) - 1]


def chunks_from_trace(lines):
    """(ms, result, frame lines) for every chunk command, in order."""
    chunks, frames = [], []
    for line in lines:
        line = line.rstrip("\n")
        frame = FRAME.match(line)
        if frame:
            frames.append(frame.group("line"))
            continue
        command = COMMAND.match(line)
        if not command:
            continue
        if command.group("text").startswith(("WC 1", "WC 2")):
            chunks.append((float(command.group("ms")), command.group("result"), frames))
        frames = []
    return chunks


def report_trace(path, stall_ms, list_max, out=sys.stdout):
    with open(path, encoding="utf-8", errors="replace") as f:
        chunks = chunks_from_trace(f)
    if not chunks:
        print(f"{path}: no chunk commands (a trace of a firmware write, MARKDEV_DEBUG=1 or 2)", file=sys.stderr)
        return 1
    times = [ms for ms, _, _ in chunks]
    print(f"chunks: {len(times)}", file=out)
    print(f"chunk_ms_p50: {percentile(times, 0.5):.2f}", file=out)
    print(f"chunk_ms_p99: {percentile(times, 0.99):.2f}", file=out)
    print(f"chunk_ms_max: {max(times):.2f}", file=out)
    for name, count in histogram(times).items():
        print(f"chunk_ms_hist_{name}: {count}", file=out)
    stalls = [(i, c) for i, c in enumerate(chunks) if c[0] >= stall_ms]
    print(f"stalls_over_{stall_ms:g}_ms: {len(stalls)}", file=out)
    for index, (ms, result, frames) in stalls[:list_max]:
        sent = sum(1 for f in frames if f.startswith(">"))
        kind = "protocol (frames repeated)" if sent > 1 else "waiting (one request, one answer)"
        print(f"  chunk {index}: {ms:.1f} ms -> {result}: {kind}", file=out)
        for f in frames:
            print(f"    {f}", file=out)
    if len(stalls) > list_max:
        print(f"  ... and {len(stalls) - list_max} more", file=out)
    return 0


def sched_events(lines):
    """(time s, task, pid, numbers or None, text) per timehist line."""
    for line in lines:
        m = SCHED.match(line)
        if not m:
            continue
        task = m.group("task")
        pid_match = re.search(r"\[(\d+)(?:/\d+)?\]$", task)
        pid = int(pid_match.group(1)) if pid_match else -1
        rest = m.group("rest")
        fields = rest.split()
        numbers = None
        if "awakened:" not in rest and len(fields) >= 3:
            try:
                numbers = [float(x) for x in fields[:3]]  # wait, run-queue delay, run time (ms)
            except ValueError:
                numbers = None
        yield float(m.group("t")), task, pid, numbers, rest


def report_sched(path, host, sim, stall_ms, out=sys.stdout):
    with open(path, encoding="utf-8", errors="replace") as f:
        events = list(sched_events(f))
    # A cycle starts when the host wakes a kernel worker: its write to the pseudo-terminal.
    starts = [i for i, (_, _, pid, _, rest) in enumerate(events)
              if pid == host and "awakened: kworker" in rest]
    if len(starts) < 2:
        print(f"{path}: fewer than two writes by pid {host}", file=sys.stderr)
        return 1
    cycles = []
    for a, b in zip(starts, starts[1:]):
        span_ms = (events[b][0] - events[a][0]) * 1000
        delay = collections.Counter()
        for _, task, pid, numbers, _ in events[a + 1:b + 1]:
            if numbers is None:
                continue
            if pid == host:
                delay["host"] += numbers[1]
            elif pid == sim:
                delay["omrsim"] += numbers[1]
            elif task.startswith("kworker"):
                delay["kworker"] += numbers[1]
        cycles.append((span_ms, delay))
    # Cycles longer than a second are pauses between writes, not cycles.
    cycles = [c for c in cycles if c[0] < 1000]
    times = [c[0] for c in cycles]
    print(f"cycles: {len(cycles)}", file=out)
    for name, count in histogram(times).items():
        print(f"cycle_ms_hist_{name}: {count}", file=out)
    for label, group in (("all", cycles), (f"over_{stall_ms:g}_ms", [c for c in cycles if c[0] >= stall_ms])):
        if not group:
            print(f"{label}: none", file=out)
            continue
        n = len(group)
        mean = sum(c[0] for c in group) / n
        parts = {k: sum(c[1][k] for c in group) / n for k in ("host", "omrsim", "kworker")}
        print(f"{label}: {n} cycles, mean {mean:.2f} ms; waiting runnable per cycle: "
              + ", ".join(f"{k} {v:.2f} ms" for k, v in parts.items())
              + f"; the rest {mean - sum(parts.values()):.2f} ms", file=out)
    return 0


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="mode", required=True)
    t = sub.add_parser("trace")
    t.add_argument("file")
    t.add_argument("--stall-ms", type=float, default=10.0)
    t.add_argument("--list", type=int, default=20, help="slow chunks listed (default 20)")
    s = sub.add_parser("sched")
    s.add_argument("file")
    s.add_argument("--host", type=int, required=True)
    s.add_argument("--sim", type=int, required=True)
    s.add_argument("--stall-ms", type=float, default=10.0)
    args = parser.parse_args(argv)
    if args.mode == "trace":
        return report_trace(args.file, args.stall_ms, args.list)
    return report_sched(args.file, args.host, args.sim, args.stall_ms)


if __name__ == "__main__":
    sys.exit(main())

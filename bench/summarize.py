#!/usr/bin/env python3
"""Figures for bench/run.sh: medians and ratios from hyperfine's JSON, peak
resident memory from GNU time, and the system calls of one traced run."""

import json
import re
import statistics
import sys
from collections import Counter


def ms(seconds):
    return f"{seconds * 1000:8.3f} ms"


def load_times(paths):
    """The run times of every command over all the given hyperfine exports
    (rounds of the same commands), in the order the commands first appear."""
    merged = {}
    for path in paths:
        with open(path) as f:
            for r in json.load(f)["results"]:
                merged.setdefault(r["command"], []).extend(r["times"])
    return merged


def times(paths, reference, fsync_pair=None):
    """Prints medians with their ratio to the reference command."""
    merged = load_times(paths)
    med = {name: statistics.median(t) for name, t in merged.items()}
    ref = med.get(reference)
    print(f"  {'command':<24} {'median':>11} {'mean':>11} {'q1':>11} {'q3':>11}"
          f" {'runs':>5}  {'x ' + reference:>16}")
    for name, t in merged.items():
        q = statistics.quantiles(t, n=4) if len(t) > 1 else [t[0]] * 3
        ratio = f"{med[name] / ref:15.2f}x" if ref else ""
        print(f"  {name:<24} {ms(med[name]):>11} {ms(statistics.mean(t)):>11}"
              f" {ms(q[0]):>11} {ms(q[2]):>11} {len(t):>5}  {ratio:>16}")
    if fsync_pair and all(n in med for n in fsync_pair):
        with_sync, without = fsync_pair
        print(f"  cost of the flush before close ('{with_sync}' - '{without}'):"
              f" {(med[with_sync] - med[without]) * 1000:.3f} ms")


def goal(paths, subject, reference, limit, strict=False):
    merged = load_times(paths)
    s = statistics.median(merged[subject])
    c = statistics.median(merged[reference])
    ok = s < limit * c if strict else s <= limit * c
    sign = "<" if strict else "<="
    print(f"  {subject} / {reference}: {s / c:.2f}x"
          f"   (goal {sign} {limit:.2f}x: {'met' if ok else 'MISSED'})")


def rss(pairs):
    """pairs: name=file-of-kilobytes ...; the first is the subject, the
    second the reference."""
    values = {}
    for pair in pairs:
        name, path = pair.split("=", 1)
        with open(path) as f:
            kb = [int(line) for line in f if line.strip()]
        values[name] = (statistics.median(kb), min(kb), max(kb), len(kb))
    names = list(values)
    ref = values[names[1]][0] if len(names) > 1 else None
    for name in names:
        m, lo, hi, n = values[name]
        ratio = f"{m / ref:6.2f}x {names[1]}" if ref else ""
        print(f"  {name:<34} median {m:6.0f} KiB (min {lo}, max {hi}, {n} runs)  {ratio}")
    if ref:
        subject = values[names[0]][0]
        print(f"  {names[0]} / {names[1]}: {subject / ref:.2f}x"
              f"   (goal <= 1.50x: {'met' if subject <= 1.5 * ref else 'MISSED'})")


LINE = re.compile(r"^(?:\d+\s+)?(?P<name>[a-z_0-9]+)\((?P<args>.*)\)\s+=\s+(?P<ret>.*)$")


def parse_trace(path):
    calls = []
    with open(path) as f:
        for raw in f:
            m = LINE.match(raw.strip())
            if m:
                calls.append((m["name"], m["args"], m["ret"], raw.strip()))
    return calls


def after_loader(calls):
    """The calls after the dynamic loader has handed over: behind the unmap
    of the loader's cache when there is one (a dynamic program), else behind
    the execve (a static program has no loader)."""
    start = 1
    cache_seen = False
    for i, (name, args, _ret, _raw) in enumerate(calls):
        if name == "openat" and "ld.so.cache" in args:
            cache_seen = True
        elif cache_seen and name == "munmap":
            start = i + 1
            break
    return calls[start:]


def describe(name, args):
    """A short form of one call for the run-length listing."""
    fd = args.split(",", 1)[0]
    if name in ("read", "write", "pread64", "pwrite64", "fsync", "close",
                "lseek", "ioctl", "newfstatat", "fstat", "getdents64", "fcntl"):
        if name == "ioctl":
            return f"ioctl({fd}, {args.split(',')[1].strip()})"
        if name in ("read", "write", "pread64", "pwrite64"):
            # The count is the last argument, or the one before the offset.
            parts = [p.strip() for p in args.rsplit(",", 2)]
            count = parts[1] if name.startswith("p") else parts[2]
            return f"{name}({fd}, {count} bytes)"
        return f"{name}({fd})"
    if name == "openat":
        path = re.search(r'"([^"]*)"', args)
        return f"openat({path.group(1) if path else '?'})"
    return name


def syscalls(named_traces):
    for pair in named_traces:
        label, path = pair.split("=", 1)
        calls = parse_trace(path)
        own = after_loader(calls)
        counts = Counter(name for name, *_ in own)
        print(f"\n  {label}: {len(calls)} system calls in all,"
              f" {len(own)} after the dynamic loader")
        print("    " + ", ".join(f"{n} {c}" for n, c in counts.most_common()))
        # The sequence, with repeats folded.
        folded = []
        for name, args, _ret, _raw in own:
            d = describe(name, args)
            if folded and folded[-1][0] == d:
                folded[-1][1] += 1
            else:
                folded.append([d, 1])
        line = "    "
        for d, n in folded:
            item = d if n == 1 else f"{d} x{n}"
            if len(line) + len(item) + 2 > 100:
                print(line.rstrip(", "))
                line = "    "
            line += item + ", "
        print(line.rstrip(", "))


def main(argv):
    what, args = argv[1], argv[2:]
    if what == "times":  # REFERENCE [WITH_FLUSH,WITHOUT] -- FILES...
        cut = args.index("--")
        pair = args[1].split(",") if cut > 1 else None
        times(args[cut + 1:], args[0], pair)
    elif what == "goal":  # SUBJECT REFERENCE LIMIT strict|le FILES...
        goal(args[4:], args[0], args[1], float(args[2]), args[3] == "strict")
    elif what == "rss":
        rss(args)
    elif what == "syscalls":
        syscalls(args)
    else:
        sys.exit(f"unknown summary: {what}")


if __name__ == "__main__":
    main(sys.argv)

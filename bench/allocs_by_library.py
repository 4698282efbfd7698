#!/usr/bin/env python3
"""Allocations per frame by library, from heaptrack_print's list of allocation calls of a diff run."""
import argparse
import collections
import os
import re
import sys

# Libraries that only carry an allocation out: the C and C++ runtimes, the loader, the tracker.
RUNTIME = re.compile(r"^(libc\.so|libstdc\+\+\.so|libgcc_s\.so|ld-linux|libheaptrack|\?\?$)")

SITE = re.compile(r"^(-?\d+) calls to allocation functions with .* from$")
TRACE = re.compile(r"^\s*(-?\d+) calls with .* from:$")
OTHERS = re.compile(r"^\s*and (-?\d+) from \d+ other places$")
LIBRARY = re.compile(r"^\s*in (.*)$")
TOTAL = re.compile(r"^calls to allocation functions: (-?\d+)")


def allocating_library(libraries):
    """The first library on a backtrace that is not the runtime: the one that asked for memory."""
    for lib in libraries:
        if not RUNTIME.match(os.path.basename(lib)):
            return os.path.basename(lib)
    return os.path.basename(libraries[0]) if libraries else "??"


def by_library(lines):
    """Calls per library, and heaptrack's own total, from the text of heaptrack_print -a."""
    calls = collections.Counter()
    total = None
    site_libs, trace_libs, trace_count, site_count, traced = [], None, 0, 0, 0

    def close_trace():
        nonlocal trace_libs
        if trace_libs is not None:
            calls[allocating_library(site_libs[:1] + trace_libs)] += trace_count
        trace_libs = None

    def close_site():
        close_trace()
        if site_libs and traced != site_count:  # calls that no listed backtrace covers
            calls[allocating_library(site_libs[:1])] += site_count - traced

    for line in lines:
        if m := SITE.match(line):
            close_site()
            site_libs, site_count, traced = [], int(m.group(1)), 0
        elif m := TRACE.match(line):
            close_trace()
            trace_libs, trace_count = [], int(m.group(1))
            traced += trace_count
        elif m := OTHERS.match(line):
            close_trace()
        elif m := LIBRARY.match(line):
            (site_libs if trace_libs is None else trace_libs).append(m.group(1))
        elif m := TOTAL.match(line):
            total = int(m.group(1))
    close_site()
    return calls, total


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--frames", type=int, required=True, help="frames the diff run has more than the other")
    ap.add_argument("--program", required=True, help="file name of the program's own executable")
    ap.add_argument("listing", help="output of heaptrack_print -a on the diff of the two runs")
    args = ap.parse_args()
    with open(args.listing) as f:
        calls, total = by_library(f)
    if total is None:
        sys.exit(f"allocs_by_library: no 'calls to allocation functions' total in {args.listing}")

    # Most first; the program's own code always has its line.
    calls.setdefault(args.program, 0)
    print(f"heap allocations per frame over {args.frames} more frames, by the library that asked:")
    for lib, n in sorted(calls.items(), key=lambda kv: (-kv[1], kv[0])):
        own = "  (the program's own code)" if lib == args.program else ""
        print(f"  {lib:<32} {n / args.frames:10.2f}{own}")
    print(f"  {'all':<32} {total / args.frames:10.2f}")
    if sum(calls.values()) != total:
        sys.exit(f"allocs_by_library: the libraries add up to {sum(calls.values())}, heaptrack counted {total}")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Whole loads in fresh processes: hyperfine's runs of each command, gathered from its JSON exports."""
import argparse
import collections
import json
import statistics
import sys


def runs_by_command(paths):
    """Each command's wall times in seconds, in the order the commands first appear, and its user and
    system times: hyperfine exports the mean of each command's runs, which is the run itself in a round
    of one."""
    wall = collections.OrderedDict()
    user = collections.defaultdict(list)
    system = collections.defaultdict(list)
    for path in paths:
        with open(path) as f:
            for result in json.load(f)["results"]:
                wall.setdefault(result["command"], []).extend(result["times"])
                user[result["command"]].append(result["user"])
                system[result["command"]].append(result["system"])
    return wall, user, system


def percentile90(times):
    """The 90th percentile, interpolated between the runs around it (the sample's own range)."""
    return statistics.quantiles(times, n=10, method="inclusive")[8]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--reference", required=True, help="the command the others are measured against")
    parser.add_argument("--against", help="a command whose median and 90th percentile each other one's are "
                        "also given as multiples of")
    parser.add_argument("exports", nargs="+", help="hyperfine --export-json files, one per round")
    args = parser.parse_args()

    wall, user, system = runs_by_command(args.exports)
    if args.reference not in wall:
        sys.exit(f"fresh_loads.py: no runs of {args.reference} in the exports")
    base = wall[args.reference]
    base_median, base_min = statistics.median(base), min(base)

    # One line per command: its spread in milliseconds, then its median and 90th percentile over the
    # reference's median.
    ms = 1000.0
    print(f"  {'':24} {'runs':>4} {'min':>7} {'median':>7} {'p90':>7} {'max':>7}"
          f"   {'median':>7} {'p90':>7} {'min':>7}   {'user':>7} {'system':>7}")
    print(f"  {'':24} {'':>4} {'ms':>7} {'ms':>7} {'ms':>7} {'ms':>7}"
          f"   {'x ref':>7} {'x ref':>7} {'x min':>7}   {'median':>7} {'median':>7}")
    for command, times in wall.items():
        p90 = percentile90(times)
        print(f"  {command:24} {len(times):4d} {min(times) * ms:7.2f} {statistics.median(times) * ms:7.2f}"
              f" {p90 * ms:7.2f} {max(times) * ms:7.2f}   {statistics.median(times) / base_median:7.2f}"
              f" {p90 / base_median:7.2f} {min(times) / base_min:7.2f}   {statistics.median(user[command]) * ms:7.2f}"
              f" {statistics.median(system[command]) * ms:7.2f}")
    print(f"  (x ref: over {args.reference}'s median; x min: best over {args.reference}'s best;"
          " user, system: median CPU times of the process and all its threads, ms)")

    # Each command's median and 90th percentile over those of the one the others are raced against.
    if args.against in wall and len(wall) > 1:
        ours = wall[args.against]
        print(f"  as multiples of {args.against}'s own (above 1: slower than {args.against}):")
        for command, times in wall.items():
            if command == args.against:
                continue
            print(f"    {command:22} median {statistics.median(times) / statistics.median(ours):5.2f}x"
                  f"   p90 {percentile90(times) / percentile90(ours):5.2f}x   best {min(times) / min(ours):5.2f}x")

if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Compares our codec rows level by level: for each operation and input,
our best time at each level given, in the order given (lowest level
first), and every row where a level is slower than the level below it.

    scripts/bench_levels.py scalar=A.json sse2=B.json avx2=C.json avx512=D.json

A level counts as slower when its time exceeds the lower level's by more
than the margin (default 5 %, the spread of repeated runs on a shared
machine; --margin 0 for none). Exits non-zero when any row is slower.
"""
import argparse

import bench_chart


def best_ours(path):
    """(operation, input) -> our best time per byte, in ns."""
    return {tuple(name.split("/")[:2]): ns for name, ns in bench_chart.best_times(path).items()
            if name.endswith("/ours")}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--margin", type=float, default=0.05)
    parser.add_argument("runs", nargs="+", help="LEVEL=RESULTS.json, lowest level first")
    args = parser.parse_args()
    levels = []
    for run in args.runs:
        level, _, path = run.partition("=")
        levels.append((level, best_ours(path)))
    rows = sorted(set.intersection(*(set(times) for _, times in levels)))
    names = [level for level, _ in levels]
    print(f"{'operation':<12} {'input':<14} " + " ".join(f"{n:>9}" for n in names) + "  (ns/byte)")
    slower = 0
    for row in rows:
        times = [times[row] for _, times in levels]
        marks = []
        for k in range(1, len(times)):
            if times[k] > times[k - 1] * (1 + args.margin):
                marks.append(f"{names[k]} slower than {names[k - 1]} "
                             f"({times[k] / times[k - 1]:.2f}x)")
        slower += bool(marks)
        print(f"{row[0]:<12} {row[1]:<14} " + " ".join(f"{t:9.3f}" for t in times) +
              ("  " + "; ".join(marks) if marks else ""))
    print(f"rows where a level is slower than the one below: {slower} of {len(rows)}")
    return 1 if slower else 0


if __name__ == "__main__":
    raise SystemExit(main())

#!/usr/bin/env python3
"""Draws the codec benchmark's ratios as an SVG chart: one panel per codec
level, one row per operation and peer, one cell per input class and size,
each cell the ratio ours / peer (below 1, green: ours is faster; above 1,
red: the peer is). Uses only the standard library.

    scripts/bench_chart.py --title TEXT --out chart.svg LEVEL=RESULTS.json ...

RESULTS.json is a Google Benchmark result of bench/tarn_bench at that level
(scripts/bench.sh writes them). Rows whose peer is absent from a run (for
example simdutf, when it was not built) are left out.
"""
import argparse
import html
import json
import math

OPERATIONS = [("utf8_to_cp", "UTF-8 decoding (assign_utf8)"),
              ("utf16_to_cp", "UTF-16 decoding (assign_utf16)"),
              ("cp_to_utf16", "UTF-16 encoding (to_utf16)")]
PEERS = ["simdutf", "utfcpp", "icu"]
KINDS = ["ascii", "latin1", "accented", "cyrillic", "cjk", "emoji", "mixed", "random"]
SIZES = ["short", "1k", "1m"]

CELL_W, CELL_H, LABEL_W, TOP = 46, 20, 250, 70


def best_times(path):
    """run name -> best time per byte (ns) over the repetitions."""
    with open(path) as f:
        data = json.load(f)
    best = {}
    for b in data["benchmarks"]:
        if b.get("run_type") != "iteration" or "bytes_per_second" not in b:
            continue
        ns = 1e9 / b["bytes_per_second"]
        best[b["run_name"]] = min(ns, best.get(b["run_name"], ns))
    return best


def colour(ratio):
    """Green below 1, red above, saturating at 4x either way (log scale)."""
    t = max(-1.0, min(1.0, math.log(ratio, 4)))
    if t <= 0:
        return f"rgb({int(255 + 155 * t)},{int(255 + 25 * t)},{int(255 + 155 * t)})"
    return f"rgb(255,{int(255 - 155 * t)},{int(255 - 155 * t)})"


def panel(level, times, y, parts):
    inputs = [f"{k}_{s}" for k in KINDS for s in SIZES]
    parts.append(f'<text x="8" y="{y + 14}" font-weight="bold">level {html.escape(level)}</text>')
    y += 22
    for k, kind in enumerate(KINDS):
        x = LABEL_W + (k + 0.5) * len(SIZES) * CELL_W
        parts.append(f'<text x="{x}" y="{y + 12}" font-size="11" text-anchor="middle">{kind}</text>')
        for s, size in enumerate(SIZES):
            x = LABEL_W + (k * len(SIZES) + s + 0.5) * CELL_W
            parts.append(f'<text x="{x}" y="{y + 26}" font-size="9" text-anchor="middle">'
                         f'{size}</text>')
    y += 32
    for operation, title in OPERATIONS:
        for peer in PEERS:
            cells = []
            for name in inputs:
                ours = times.get(f"{operation}/{name}/ours")
                theirs = times.get(f"{operation}/{name}/{peer}")
                cells.append(ours / theirs if ours and theirs else None)
            if all(c is None for c in cells):
                continue
            parts.append(f'<text x="8" y="{y + 14}" font-size="11">'
                         f'{html.escape(title)} vs {peer}</text>')
            for i, ratio in enumerate(cells):
                x = LABEL_W + i * CELL_W
                if ratio is None:
                    continue
                parts.append(f'<rect x="{x}" y="{y}" width="{CELL_W - 1}" height="{CELL_H - 1}" '
                             f'fill="{colour(ratio)}"/>')
                parts.append(f'<text x="{x + CELL_W / 2}" y="{y + 14}" font-size="10" '
                             f'text-anchor="middle">{ratio:.2f}</text>')
            y += CELL_H
        y += 6
    return y + 10


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--title", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("runs", nargs="+", help="LEVEL=RESULTS.json")
    args = parser.parse_args()

    parts = []
    y = TOP
    for run in args.runs:
        level, _, path = run.partition("=")
        y = panel(level, best_times(path), y, parts)
    width = LABEL_W + len(KINDS) * len(SIZES) * CELL_W + 10
    head = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{y}" '
            f'font-family="sans-serif">',
            f'<rect width="{width}" height="{y}" fill="white"/>',
            f'<text x="8" y="22" font-size="15" font-weight="bold">{html.escape(args.title)}</text>',
            '<text x="8" y="42" font-size="11">time of ours / time of the peer, best of the '
            'repetitions; below 1 (green) ours is faster, above 1 (red) the peer is</text>']
    with open(args.out, "w") as f:
        f.write("\n".join(head + parts + ["</svg>"]) + "\n")


if __name__ == "__main__":
    main()

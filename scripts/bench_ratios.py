#!/usr/bin/env python3
"""Prints the ratio table of a Google Benchmark JSON result: for every
operation and input, the best time of ours beside each peer's best time,
ours / peer, and the goal where one is set. With a baseline result (the
same program with the codecs forced to the scalar level), a second table
gives our time at this level against our time at the baseline's.

    scripts/bench_ratios.py build/bench/bench-results.json [BASELINE.json]

Benchmark names are "<operation>/<input>/<implementation>"; inputs of the
text benchmarks are "<kind>_<length>" (bench/bench_inputs.h). The rows of
an operation listed in PEERS_OF are held against the peers of another.
"""
import json
import sys

with open(sys.argv[1]) as f:
    data = json.load(f)
baseline = None
if len(sys.argv) > 2:
    with open(sys.argv[2]) as f:
        baseline = json.load(f)

# The range decoders are held against the same peers as assign_utf8 and
# assign_utf16, and the wide text against the peers of to_utf16 (each
# allocates its result).
PEERS_OF = {"utf8_range": "utf8_to_cp", "utf16_range": "utf16_to_cp", "wide_c_str": "cp_to_utf16"}

# The UTF-16 decoding and encoding rows, each to be 3 times as fast as ICU.
UTF16_OPERATIONS = ("utf16_to_cp", "utf16_range", "utf16_zero_end", "cp_to_utf16", "wide_c_str",
                    "utf16_encode")


def best_times(data):
    """Best time per unit (byte, path or call) over the repetitions, in ns."""
    best = {}
    for b in data["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        if "bytes_per_second" in b:
            per_unit, unit = 1e9 / b["bytes_per_second"], "byte"
        elif "items_per_second" in b:
            per_unit, unit = 1e9 / b["items_per_second"], "path"
        else:
            scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
            per_unit, unit = b["cpu_time"] * scale, "call"
        name = b["run_name"]
        if name not in best or per_unit < best[name][0]:
            best[name] = (per_unit, unit)
    return best


def grouped(best):
    """(operation, input) -> {implementation: (ns, unit)}"""
    groups = {}
    for name, value in best.items():
        operation, text, implementation = name.split("/")
        groups.setdefault((operation, text), {})[implementation] = value
    for (operation, text), impls in groups.items():
        source = groups.get((PEERS_OF.get(operation), text), {})
        for peer, value in source.items():
            if peer != "ours":
                impls.setdefault(peer, value)
    return groups


groups = grouped(best_times(data))

# Rows in a fixed order, whatever order the interleaved runs took.
ORDER = ["utf8_to_cp", "utf8_range", "utf16_to_cp", "utf16_range", "utf16_zero_end",
         "cp_to_utf16", "wide_c_str", "utf16_encode", "normalize", "combine", "wide_c_str_hit",
         "ascii", "accented", "cyrillic", "mixed", "random", "latin1", "cjk", "emoji",
         "typical", "long200", "short", "1k", "1m",
         "utfcpp", "icu", "simdutf", "simdutf_valid", "lenient", "fs_lexically_normal", "fs_join", "fs_join_normal"]


def rank(name):
    """Sort key: a name's place in ORDER; an input "<kind>_<length>" by kind, then length."""
    if name in ORDER:
        return (ORDER.index(name), 0)
    kind, _, length = name.rpartition("_")
    if kind in ORDER and length in ORDER:
        return (ORDER.index(kind), ORDER.index(length))
    return (len(ORDER), 0)


DECODING = ("utf8_to_cp", "utf8_range", "utf16_to_cp", "utf16_range")
ENCODING = ("cp_to_utf16", "wide_c_str")


def goal(operation, text, peer):
    """(limit on ours / peer, limit excluded?, description), or None."""
    short = text.endswith("_short")
    if operation in DECODING:
        if peer == "simdutf":
            return 1.1, False, "<= 1.1 (simdutf's pace)"
        if peer not in ("utfcpp", "icu"):
            return None
        if short:
            return 1 / 2, False, "<= 0.5 (2x as fast)"
        if text == "ascii_1k" and peer == "utfcpp":
            return 1 / 6, False, "<= 0.167 (6x as fast)"
        return 1 / 3, False, "<= 0.333 (3x as fast)"
    if operation in ENCODING:
        if peer == "simdutf":
            return 1.5, False, "<= 1.5"
        if peer == "icu":
            return (1 / 2, False, "<= 0.5 (2x as fast)") if short else (1 / 3, False, "<= 0.333 (3x as fast)")
        return None
    if operation in UTF16_OPERATIONS and peer == "icu":
        return 1 / 3, False, "<= 0.333 (3x as fast)"
    if operation == "normalize" and peer == "fs_lexically_normal":
        return 1.0, False, "<= 1 (as fast)"
    if operation == "utf8_strict" and peer == "lenient":
        return 1.5, False, "<= 1.5"
    return None


context = data["context"]
print(f"codec level: {context.get('codec_level', '?')}")
print(f"Best CPU time of {data['benchmarks'][0].get('repetitions', '?')} repetitions, "
      f"{data['context'].get('library_build_type', '?')} Google Benchmark library; "
      "ratio = ours / peer (below 1: ours is faster)")
header = f"{'operation':<12} {'input':<14} {'ours':>12}  {'peer':<20} {'peer time':>12} {'ratio':>7}  goal"
print(header)
print("-" * (len(header) + 26))
missed = 0
for (operation, text) in sorted(groups, key=lambda k: (rank(k[0]), rank(k[1]))):
    impls = groups[(operation, text)]
    if "ours" not in impls:
        continue
    ours, unit = impls["ours"]
    peers = sorted((p for p in impls if p != "ours"), key=rank)
    if not peers:
        continue
    for peer in peers:
        peer_ns = impls[peer][0]
        ratio = ours / peer_ns
        g = goal(operation, text, peer)
        verdict = ""
        if g:
            limit, strict, description = g
            ok = ratio < limit if strict else ratio <= limit
            verdict = f"{description}: {'met' if ok else 'MISSED'}"
            missed += 0 if ok else 1
        print(f"{operation:<12} {text:<14} {ours:>7.3f} ns/{unit[0]}  {peer:<20} "
              f"{peer_ns:>7.3f} ns/{unit[0]} {ratio:>7.3f}  {verdict}")

# The cached wide text: a hit must not depend on the length of the text.
hits = {text: impls["ours"][0] for (op, text), impls in groups.items()
        if op == "wide_c_str_hit" and "ours" in impls}
if "ascii_1k" in hits and "ascii_1m" in hits:
    ratio = hits["ascii_1m"] / hits["ascii_1k"]
    ok = ratio <= 2.0
    missed += 0 if ok else 1
    print(f"{'wide_c_str':<12} hit on an unchanged string: {hits['ascii_1k']:.2f} ns (1 KiB text), "
          f"{hits['ascii_1m']:.2f} ns (1 MiB text), ratio {ratio:.2f}  "
          f"constant time (<= 2): {'met' if ok else 'MISSED'}")
print("(units: ns/b per input byte, ns/p per path, ns/c per call)")

# This level against the baseline level: no row may be slower.
if baseline is not None:
    before = grouped(best_times(baseline))
    print()
    print(f"ours at {context.get('codec_level', '?')} / ours at "
          f"{baseline['context'].get('codec_level', '?')} (below 1: faster than the baseline)")
    for key in sorted(groups, key=lambda k: (rank(k[0]), rank(k[1]))):
        if "ours" not in groups[key] or "ours" not in before.get(key, {}):
            continue
        now, unit = groups[key]["ours"]
        then = before[key]["ours"][0]
        ratio = now / then
        ok = ratio <= 1.0
        missed += 0 if ok else 1
        print(f"{key[0]:<12} {key[1]:<14} {now:>7.3f} ns/{unit[0]}  {then:>7.3f} ns/{unit[0]} "
              f"{ratio:>7.3f}  <= 1 (not slower): {'met' if ok else 'MISSED'}")
print(f"goals missed: {missed}")

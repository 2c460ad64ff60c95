"""Prints the medians of a Google Benchmark JSON file, each with its ratio to the reference.

A benchmark whose name starts with "reference_" is a reference. Every other benchmark is
compared with the reference that shares its argument suffix ("name/arg"), or else with the
only reference of the file.
"""
import json
import sys


def split(name):
    base, _, rest = name.partition("/")
    return base, rest


def main(path):
    data = json.load(open(path))
    medians = {}
    for row in data["benchmarks"]:
        if row.get("aggregate_name", "median") != "median":
            continue
        name = row.get("run_name", row["name"])
        unit = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[row.get("time_unit", "ns")]
        medians[name] = row["real_time"] * unit
    references = {split(n)[1]: t for n, t in medians.items() if n.startswith("reference_")}
    only = next(iter(references.values())) if len(references) == 1 else None
    for name, ns in medians.items():
        shown = f"{ns / 1000:10.2f} us" if ns >= 1000 else f"{ns:10.1f} ns"
        line = f"  {name:<60} {shown}"
        if not name.startswith("reference_"):
            ref = references.get(split(name)[1], only)
            if ref:
                line += f"   x{ns / ref:.2f} of reference"
        print(line)


if __name__ == "__main__":
    main(sys.argv[1])

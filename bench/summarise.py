"""Medians and ratios of the lines that the benchmark programs print ("bench <mode> k=v ...")."""
import statistics
import sys
from collections import defaultdict

runs = defaultdict(lambda: defaultdict(list))
with open(sys.argv[1], encoding="utf-8") as lines:
    for line in lines:
        fields = line.split()
        if len(fields) < 2 or fields[0] != "bench":
            continue
        program = "export" if any(f.startswith("export_s=") or f.startswith("idle_pass") for f in fields) else "result_set"
        for pair in fields[2:]:
            key, value = pair.split("=")
            runs[(program, fields[1])][key].append(float(value))


def median(program, mode, key):
    return statistics.median(runs[(program, mode)][key])


def show(program, mode):
    values = runs[(program, mode)]
    count = len(next(iter(values.values())))
    text = ", ".join(f"{key} {statistics.median(v):.3f}" for key, v in values.items())
    print(f"  {program} {mode} (median of {count}): {text}")


print("Medians:")
for program, mode in sorted(runs):
    show(program, mode)

print("Ratios (of medians):")
if ("result_set", "libpq") in runs and ("result_set", "ours") in runs:
    for mode in ("ours", "utf8"):
        time = median("result_set", mode, "total_s") / median("result_set", "libpq", "total_s")
        memory = median("result_set", mode, "memory_mib") / median("result_set", "libpq", "memory_mib")
        print(f"  result set {mode} / libpq: time {time:.2f}x, memory {memory:.2f}x")
if ("result_set", "blocking") in runs and ("result_set", "ours") in runs:
    opening = median("result_set", "ours", "open_s") / median("result_set", "blocking", "open_s")
    print(f"  result set all-rows open, waiting with the event loop / blocking: {opening:.3f}x")
for suffix, load in (("", "quiet machine"), ("_busy", "one core kept busy")):
    bare, ours = "bare" + suffix, "ours" + suffix
    if ("export", bare) not in runs or ("export", ours) not in runs:
        continue
    print(f"  export, {load}:")
    write = median("export", ours, "export_s") / median("export", bare, "export_s")
    ratios = sorted(o / b for o, b in zip(runs[("export", ours)]["export_s"], runs[("export", bare)]["export_s"]))
    print(f"    ours / bare writer: time {write:.2f}x (round by round {ratios[0]:.2f}x to {ratios[-1]:.2f}x)")
    if "file_mib" in runs[("export", ours)] and "file_mib" in runs[("export", bare)]:
        size = median("export", ours, "file_mib") / median("export", bare, "file_mib")
        print(f"    file: ours {median('export', ours, 'file_mib'):.1f} MiB, bare {median('export', bare, 'file_mib'):.1f} MiB ({size:.2f}x)")
    headroom = median("export", ours, "peak_mib") - median("export", bare, "result_mib")
    print(f"    ours peak memory above the result's own size: {headroom:.0f} MiB")
    cli = "cli" + suffix
    if ("export", cli) in runs:
        # The program connects, runs the query and reads every row as well: the window's
        # "Visualizar" before its export.
        start_to_exit = median("export", cli, "export_s")
        window = median("export", ours, "export_s")
        print(f"    planivo-exportar, start to exit: {start_to_exit:.1f} s, {start_to_exit / median('export', bare, 'export_s'):.2f}x"
              f" the bare writer, {start_to_exit / window:.2f}x the window's export,"
              f" {start_to_exit / (window + median('export', ours, 'preview_s')):.2f}x its preview and export")
    gaps = runs[("export", ours)]["paint_gap_ms"]
    print(f"    ours longest wait between repaints (asked every 20 ms): {median('export', ours, 'paint_gap_ms'):.0f} ms"
          f" (rounds {min(gaps):.0f} to {max(gaps):.0f} ms)")
if ("export", "events") in runs:
    base = median("export", "events", "no_pass_cell_ns")
    for key, what in (("every_cell_ns", "a pass after every cell"), ("paced_cell_ns", "paced passes (as shipped)")):
        cost = median("export", "events", key)
        print(f"  export per cell with {what}: {cost:.0f} ns, {cost - base:+.0f} ns over no passes ({cost / base:.2f}x)")

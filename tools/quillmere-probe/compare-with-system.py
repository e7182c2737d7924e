#!/usr/bin/env python3
"""Runs `quillmere-probe --once` and sets its figures beside /proc/stat (read around the same
second), free -b, df -B1, /proc/diskstats and /proc/net/dev. Usage: compare-with-system.py PROBE"""
import json
import math
import subprocess
import sys


def cpu_lines():
    rows = {}
    for line in open("/proc/stat"):
        f = line.split()
        if f[0].startswith("cpu"):
            v = [int(x) for x in f[1:]] + [0] * 10
            user, nice, system, idle, iowait, irq, softirq, steal = v[:8]
            rows[f[0]] = (user + nice, system + irq + softirq, idle + iowait + steal)
    return rows


def net_dev():
    rows = {}
    for line in open("/proc/net/dev").readlines()[2:]:
        name, rest = line.split(":", 1)
        f = rest.split()
        rows[name.strip()] = (int(f[0]), int(f[8]))
    return rows


def disk_bytes():
    read = written = 0
    import os
    for line in open("/proc/diskstats"):
        f = line.split()
        if os.path.lexists(f"/sys/block/{f[2].replace('/', '!')}/device"):
            read += int(f[5]) * 512
            written += int(f[9]) * 512
    return read, written


def main():
    probe = sys.argv[1]
    before = cpu_lines()
    out = json.loads(subprocess.run([probe, "--once"], capture_output=True, text=True, check=True).stdout)
    after = cpu_lines()
    net = net_dev()
    disk = disk_bytes()
    free = subprocess.run(["free", "-b"], capture_output=True, text=True).stdout.splitlines()
    df = subprocess.run(["df", "-B1", "--output=target,size,used,avail,pcent"], capture_output=True,
                        text=True).stdout.splitlines()

    def usage(name):
        u0, s0, i0 = before[name]
        u1, s1, i1 = after[name]
        du, ds, di = u1 - u0, s1 - s0, i1 - i0
        total = du + ds + di
        return (du + ds) / total if total else 0, du / total if total else 0, ds / total if total else 0

    cpu = out["cpu"]
    u, us, sy = usage("cpu")
    print(f"CPU usage   probe {cpu['usage']:.3f} (user {cpu['user']:.3f}, system {cpu['system']:.3f})"
          f"   /proc/stat {u:.3f} (user {us:.3f}, system {sy:.3f})")
    for core in cpu["cores"]:
        cu, _, _ = usage(f"cpu{core['id']}")
        print(f"  cpu{core['id']:<3} probe {core['usage']:.3f}   /proc/stat {cu:.3f}")

    mem = out["memory"]
    total, used, free_, shared, cache, available = (int(x) for x in free[1].split()[1:7])
    print(f"Memory total  probe {mem['total']}   free -b {total}   equal: {mem['total'] == total}")
    print(f"  probe used {mem['used']} cached {mem['cached']} free {mem['free']} available% {mem['availablePercent']}")
    print(f"  free -b used {used} buff/cache {cache} shared {shared} free {free_} available {available}"
          f" ({available * 100 // total}%)")
    print(f"  probe cached + shared = {mem['cached'] + shared}  vs buff/cache {cache}")
    swap = free[2].split()
    print(f"  swap total probe {mem['swapTotal']} free -b {swap[1]}; used probe {mem['swapUsed']} free -b {swap[2]}")

    mounts = {row.split()[0]: row.split()[1:] for row in df[1:]}
    for v in out["disk"]["volumes"]:
        size, used, avail, pcent = mounts.get(v["mountPoint"], ["?", "?", "?", "?"])
        # df rounds Use% up to a whole percent.
        print(f"Volume {v['mountPoint']} ({v['name']}, {v['fileSystem']})  probe total {v['total']} used {v['used']}"
              f" available {v['available']} use {math.ceil(v['usedFraction'] * 100)}%"
              f"   df -B1 size {size} used {used} avail {avail} use {pcent}")
    d = out["disk"]
    print(f"Disk totals  probe read {d['totalRead']} written {d['totalWritten']}   /proc/diskstats (after) read"
          f" {disk[0]} written {disk[1]}; rates read {d['readBytesPerSec']:.0f} B/s write {d['writeBytesPerSec']:.0f} B/s")

    n = out["network"]
    for i in n["interfaces"]:
        rx, tx = net.get(i["name"], (None, None))
        print(f"Interface {i['name']} ({i['kind']}, primary {i['isPrimary']})  probe in {i['bytesIn']} out {i['bytesOut']}"
              f"   /proc/net/dev (after) in {rx} out {tx}; rates in {i['inRate']:.0f} out {i['outRate']:.0f} B/s")
    print(f"Network totals probe in {n['totalIn']} out {n['totalOut']}")


main()

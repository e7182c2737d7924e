#!/usr/bin/env python3
"""Runs the probe for two ticks with the main window's demand and sets its processes beside
`ps -eo pid,pcpu,rss` and its listening ports beside `ss -tulpn` (the current user's sockets).
It starts a CPU-burning child and opens three listeners of its own first, so both sides have
something known to show. Usage: compare-processes.py PROBE"""
import json
import os
import re
import socket
import subprocess
import sys


def listeners():
    made = []
    tcp = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    tcp.bind(("127.0.0.1", 0))
    tcp.listen()
    made.append(tcp)
    udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    udp.bind(("127.0.0.1", 0))
    made.append(udp)
    try:
        six = socket.socket(socket.AF_INET6, socket.SOCK_STREAM)
        six.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 0)
        six.bind(("::", 0))
        six.listen()
        made.append(six)
    except OSError:
        pass
    return made


def ps_table():
    rows = {}
    out = subprocess.run(["ps", "-eo", "pid=,pcpu=,rss=,stat=,comm="], capture_output=True, text=True).stdout
    for line in out.splitlines():
        f = line.split(None, 4)
        if len(f) == 5:
            rows[int(f[0])] = (float(f[1]), int(f[2]) * 1024, f[3], f[4])
    return rows


def normalized(address):
    address = address.strip("[]").split("%")[0]
    if address in ("*", "0.0.0.0", "::"):
        return "*"
    if address.startswith("::ffff:") and "." in address:
        return address[7:]
    return address


def ss_ports():
    ports = set()
    out = subprocess.run(["ss", "-tulpnH"], capture_output=True, text=True).stdout
    for line in out.splitlines():
        f = line.split()
        if len(f) < 5:
            continue
        proto = "TCP" if f[0] == "tcp" else "UDP"
        local = f[4]
        address, port = local.rsplit(":", 1)
        for pid in re.findall(r"pid=(\d+)", line):
            ports.add((proto, normalized(address), int(port), int(pid)))
    return ports


def owner(pid):
    try:
        return os.stat(f"/proc/{pid}").st_uid
    except OSError:
        return None


def main():
    probe = sys.argv[1]
    sockets = listeners()
    burner = subprocess.Popen([sys.executable, "-c", "while True: pass"])
    try:
        run = subprocess.run([probe, "--ticks", "2", "--interval", "2", "--window", "--page", "ports"],
                             capture_output=True, text=True, check=True)
        ps = ps_table()
        ss = ss_ports()
    finally:
        burner.kill()
        burner.wait()
    snapshot = json.loads(run.stdout.splitlines()[-1])
    processes = {p["pid"]: p for p in snapshot["processes"]}

    both = sorted(set(processes) & set(ps))
    only_probe = sorted(set(processes) - set(ps))
    only_ps = sorted(set(ps) - set(processes))
    print(f"Processes  probe {len(processes)} (processCount {snapshot['processCount']}, restricted "
          f"{snapshot['restrictedProcessCount']})   ps {len(ps)}   in both {len(both)}")
    print(f"  only in probe (ended before ps ran): {[(p, processes[p]['name']) for p in only_probe]}")
    print(f"  only in ps (started after the probe, or zombies): {[(p, ps[p][3], ps[p][2]) for p in only_ps]}")

    restricted = [p for p in both if processes[p]["isRestricted"]]
    zero = [p for p in restricted if processes[p]["memory"] == 0 and ps[p][1] > 0]
    print(f"Memory  (RssAnon + RssShmem for every process, memoryIsRSS never set: "
          f"{[p for p in both if processes[p]['memoryIsRSS']]})")
    print(f"  restricted (other users', no disk I/O): {len(restricted)}, at 0 with a ps rss: {zero}")
    above = [p for p in both if processes[p]["memory"] > ps[p][1] + 64 * 1024]
    print(f"  above ps rss (VmRSS, which adds file pages): {above}")
    for p in sorted(both, key=lambda p: -ps[p][1])[:5]:
        print(f"    {p:>7} {processes[p]['name'][:20]:<20} probe {processes[p]['memory']:>12}   ps rss {ps[p][1]:>12}")

    print("CPU  (probe: the last 2 s; ps pcpu: the average since the process started)")
    b = burner.pid
    if b in processes:
        print(f"  burner {b}: probe {processes[b]['cpu'] * 100:.1f} %   ps {ps.get(b, ('?',))[0]} %")
    for p in sorted(both, key=lambda p: -processes[p]["cpu"])[:8]:
        print(f"  {p:>7} {processes[p]['name'][:20]:<20} probe {processes[p]['cpu'] * 100:6.1f} %   ps {ps[p][0]:6.1f} %")

    me = os.getuid()
    probe_ports = {(p["proto"], p["address"], p["port"], p["pid"]) for p in snapshot["ports"]}
    mine = {row for row in ss if owner(row[3]) == me}
    print(f"Ports  probe {len(probe_ports)}   ss -tulpn (uid {me}) {len(mine)}   in both {len(probe_ports & mine)}")
    print(f"  only in probe: {sorted(probe_ports - mine)}")
    print(f"  only in ss: {sorted(mine - probe_ports)}")
    for s in sockets:
        s.close()


if __name__ == "__main__":
    main()

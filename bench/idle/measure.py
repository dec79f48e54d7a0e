# SPDX-License-Identifier: MIT
# The measurement of bench/idle/run.sh, run inside its D-Bus session, its
# virtual display and its keyring. Prints CPU per thread and peak memory of
# the client (connected, window shown, then hidden) and of an empty window,
# and the ratios against the goals.
import json
import os
import subprocess
import sys
import time

BUILD = os.environ["BENCH_BUILD"]
SECONDS = float(os.environ.get("BENCH_SECONDS", "60"))
CLIENT = os.path.join(BUILD, "bin", "halvex")
HERE = os.path.dirname(os.path.abspath(__file__))
TICKS = os.sysconf("SC_CLK_TCK")

GOAL_SHOWN = 0.3
GOAL_HIDDEN = 0.1
GOAL_MEMORY = 1.3


def fail(message):
    print("bench/idle: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, check, timeout=30.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(0.2)
    fail("timed out waiting for " + what)


def sign_in():
    seeded = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "seed_session.py")])
    if seeded.returncode != 0:
        fail("could not sign in and store the session")


def client_status():
    done = subprocess.run([CLIENT, "--status"], capture_output=True, text=True, timeout=10)
    if done.returncode != 0:
        return None
    try:
        return json.loads(done.stdout.strip().splitlines()[-1])
    except (ValueError, IndexError):
        return None


def cpu_ticks(pid):
    """Total ticks of the process (exited threads and the child processes it
    has waited for included), the children's share of it, and the ticks of
    each live thread by name."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    children = int(fields[13]) + int(fields[14])
    total = int(fields[11]) + int(fields[12]) + children
    threads = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/stat") as f:
                text = f.read()
        except OSError:
            continue
        name = text[text.index("(") + 1:text.rindex(")")]
        rest = text.rsplit(")", 1)[1].split()
        threads[(tid, name)] = int(rest[11]) + int(rest[12])
    return total, children, threads


def measure(pid, label):
    """Share of one core over SECONDS, in per cent, in all and by thread."""
    total_before, children_before, threads_before = cpu_ticks(pid)
    started = time.monotonic()
    time.sleep(SECONDS)
    total_after, children_after, threads_after = cpu_ticks(pid)
    elapsed = time.monotonic() - started
    share = lambda ticks: 100.0 * ticks / TICKS / elapsed
    by_name = {}
    for key, ticks in threads_after.items():
        used = ticks - threads_before.get(key, 0)
        by_name[key[1]] = by_name.get(key[1], 0) + used
    by_name["(child processes)"] = children_after - children_before
    accounted = sum(by_name.values())
    by_name["(threads that ended)"] = max(0, (total_after - total_before) - accounted)
    print(f"  {label}: {share(total_after - total_before):.2f} % of one core over {elapsed:.0f} s")
    for name, ticks in sorted(by_name.items(), key=lambda item: -item[1]):
        if ticks > 0:
            print(f"      {name:<24} {share(ticks):6.2f} %")
    return share(total_after - total_before)


def peak_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def resident_by_mapping(pid):
    """Resident kB of each mapped file, the heap and anonymous memory."""
    totals = {}
    name = None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            parts = line.split()
            if "-" in parts[0] and not parts[0].endswith(":"):
                name = parts[5] if len(parts) > 5 else "[anonymous]"
            elif parts[0] == "Rss:":
                totals[name] = totals.get(name, 0) + int(parts[1])
    return totals


def print_mappings(pid, count=25):
    totals = resident_by_mapping(pid)
    print(f"  resident by mapping (largest {count} of {len(totals)}):")
    for name, kb in sorted(totals.items(), key=lambda item: -item[1])[:count]:
        print(f"      {kb:8d} kB  {name}")


def window_of(pid):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                           capture_output=True, text=True)
    ids = found.stdout.split()
    return ids[0] if ids else None


def run_client():
    sign_in()
    log = open(os.path.join(os.environ["BENCH_WORK"], "client.log"), "w")
    client = subprocess.Popen([CLIENT], stdout=log, stderr=subprocess.STDOUT)
    status = wait_for("the signed-in client", lambda: (s := client_status()) and s.get("signed_in") and s)
    wait_for("a server", lambda: (client_status() or {}).get("server"))
    subprocess.run([CLIENT, "--connect"], capture_output=True, timeout=10)
    wait_for("the tunnel", lambda: (client_status() or {}).get("state") == "connected")
    window = wait_for("the window", lambda: window_of(client.pid))
    time.sleep(5)
    print("client, connected to " + str((client_status() or {}).get("server")) + ", drawing with "
          + renderer_of(os.path.join(os.environ["BENCH_WORK"], "client.log")))
    shown = measure(client.pid, "window shown")
    subprocess.run(["xdotool", "windowunmap", "--sync", window])
    time.sleep(3)
    hidden = measure(client.pid, "window hidden")
    memory = peak_kb(client.pid)
    print(f"  peak memory {memory} kB")
    if os.environ.get("BENCH_MAPPINGS") == "1":
        print_mappings(client.pid)
    subprocess.run([CLIENT, "--disconnect"], capture_output=True, timeout=10)
    client.terminate()
    client.wait(timeout=15)
    return shown, hidden, memory


def renderer_of(log):
    with open(log, errors="replace") as f:
        return "the software renderer" if "software renderer" in f.read() else "OpenGL"


def run_empty(renderer):
    """The empty window with Qt's default renderer ("OpenGL" here) or with
    the software scene graph."""
    env = dict(os.environ)
    if renderer == "software":
        env["QT_QUICK_BACKEND"] = "software"
    empty = subprocess.Popen([os.path.join(BUILD, "bin", "empty_window")], stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, env=env)
    wait_for("the empty window", lambda: window_of(empty.pid))
    time.sleep(5)
    print("empty window, " + renderer)
    shown = measure(empty.pid, "window shown")
    memory = peak_kb(empty.pid)
    print(f"  peak memory {memory} kB")
    if os.environ.get("BENCH_MAPPINGS") == "1":
        print_mappings(empty.pid)
    empty.terminate()
    empty.wait(timeout=15)
    return shown, memory


def main():
    print(f"load before: {open('/proc/loadavg').read().split()[:3]}")
    shown, hidden, memory = run_client()
    empties = {renderer: run_empty(renderer) for renderer in ("OpenGL", "software")}
    print()
    print(f"client shown  {shown:.2f} % (goal <= {GOAL_SHOWN})  {'met' if shown <= GOAL_SHOWN else 'not met'}")
    print(f"client hidden {hidden:.2f} % (goal <= {GOAL_HIDDEN})  {'met' if hidden <= GOAL_HIDDEN else 'not met'}")
    for renderer, (empty_shown, empty_memory) in empties.items():
        ratio = memory / empty_memory if empty_memory else float("nan")
        print(f"peak memory   {ratio:.2f} x the empty window drawn with {renderer} ({empty_memory} kB, "
              f"{empty_shown:.2f} % shown; goal <= {GOAL_MEMORY})  {'met' if ratio <= GOAL_MEMORY else 'not met'}")
    print(f"load after: {open('/proc/loadavg').read().split()[:3]}")


if __name__ == "__main__":
    main()

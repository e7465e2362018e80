#!/usr/bin/env python3
"""Interrupts under load: SIGINT or SIGTERM at a random moment of the search, many times.

Each run starts the program on a formula far beyond a quick search (the pigeonhole formula with
12 holes, written to a temporary folder), waits until the search has begun (the parse time on
standard output, then 1 s of CPU time in the program's processes), waits a random 0 to
--spread seconds, sends the signal,
and checks the ending: the statistics and `s UNKNOWN` last, `INDET` in the result file, the
exit status, and no process of the run left afterwards. With --busy (default: one per core) the
script keeps every core busy with spinning processes for the whole campaign.

  python3 bench/signal_stress.py --runs 50 \\
      --program "mpirun --oversubscribe -np 4 build/release/brivane-mpi -threads=2" \\
      --program "build/release/brivane -threads=8"

Expected exit status: 0 by default; a signal to Open MPI's mpirun makes mpirun return 1 whatever
its processes do (docs/mpi.md), so the mpirun runs give --launcher-status (default 1) when the
signal goes to the launcher. --target ranks sends the signal to every brivane-mpi process
instead (as srun and a terminal's process group do), where the job ends itself with 0.
Standard library only.
"""

import argparse
import multiprocessing
import os
import random
import re
import shlex
import signal
import subprocess
import sys
import tempfile
import threading
import time


def pigeonhole(holes):
    pigeons = holes + 1
    x = lambda p, h: p * holes + h + 1
    clauses = [[x(p, h) for h in range(holes)] for p in range(pigeons)]
    for h in range(holes):
        for p in range(pigeons):
            for q in range(p + 1, pigeons):
                clauses.append([-x(p, h), -x(q, h)])
    return "p cnf %d %d\n" % (pigeons * holes, len(clauses)) + "".join(
        " ".join(map(str, c)) + " 0\n" for c in clauses)


def spin():
    while True:
        pass


def processes_with(marker):
    """Pids of processes whose command line holds marker (the run's own result path)."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) == os.getpid():
            continue
        try:
            with open("/proc/%s/cmdline" % name, "rb") as f:
                cmd = f.read()
        except OSError:
            continue
        if marker.encode() in cmd:
            found.append(int(name))
    return found


def ranks_of(launcher_pid):
    """The brivane-mpi processes whose parent is the launcher."""
    pids = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                stat = f.read()
        except OSError:
            continue
        close = stat.rfind(")")
        if "(brivane-mpi)" not in stat[:close + 1]:
            continue
        if int(stat[close + 2:].split()[1]) == launcher_pid:
            pids.append(int(name))
    return pids


def cpu_seconds(pid):
    """CPU time of the process and of its children that still run (the launcher's ranks)."""
    total = 0.0
    tick = os.sysconf("SC_CLK_TCK")
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(name) == pid or int(fields[1]) == pid:
            total += (int(fields[11]) + int(fields[12])) / tick
    return total


def wait_cpu(pid, seconds, guard):
    """Waits until the run has used that much CPU time: a point in the search whatever the load."""
    deadline = time.monotonic() + guard
    while cpu_seconds(pid) < seconds:
        if time.monotonic() > deadline:
            return False
        time.sleep(0.01)
    return True


def one_run(program, cnf, folder, index, sig, spread, target, guard):
    res = os.path.join(folder, "res-%d" % index)
    cmd = shlex.split(program) + [cnf, res]
    env = dict(os.environ, OMPI_ALLOW_RUN_AS_ROOT="1", OMPI_ALLOW_RUN_AS_ROOT_CONFIRM="1")
    child = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    out = []
    searching = threading.Event()

    def reader():
        for line in iter(child.stdout.readline, b""):
            out.append(line.decode(errors="replace"))
            if "c |  Parse time:" in out[-1]:  # flushed by the program, the search next
                searching.set()
    t = threading.Thread(target=reader)
    t.start()
    err = []
    te = threading.Thread(target=lambda: err.append(child.stderr.read().decode(errors="replace")))
    te.start()
    problem = None
    if not searching.wait(guard) or not wait_cpu(child.pid, 1.0, guard):
        problem = "search did not start"
    else:
        time.sleep(random.uniform(0, spread))
        if child.poll() is not None:
            problem = "ended before the signal"
        elif target == "ranks":
            for pid in ranks_of(child.pid):
                try:
                    os.kill(pid, sig)
                except ProcessLookupError:
                    pass
        else:
            child.send_signal(sig)
    try:
        status = child.wait(guard)
    except subprocess.TimeoutExpired:
        child.kill()
        status = child.wait()
        problem = problem or "no end within %d s" % guard
    t.join()
    te.join()
    text = "".join(out)
    # The processes of the run (found by the result path on their command line) must all end.
    left = processes_with(res)
    deadline = time.monotonic() + guard
    while left and time.monotonic() < deadline:
        time.sleep(0.05)
        left = processes_with(res)
    try:
        with open(res) as f:
            result = f.read()
    except OSError:
        result = None
    return {
        "status": status,
        "unknown": re.search(r"\nc CPU time +: .*\n(c .*\n)*\ns UNKNOWN\n$", text) is not None,
        "result": result,
        "left": left,
        "problem": problem,
        "tail": text[-400:] + ("".join(err))[-400:],
    }


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--program", action="append", required=True,
                    help="command line before the formula and result paths (repeatable)")
    ap.add_argument("--runs", type=int, default=50, help="runs per signal and program")
    ap.add_argument("--signals", default="INT,TERM")
    ap.add_argument("--spread", type=float, default=3.0, help="the signal comes 0 to this many seconds into the search")
    ap.add_argument("--busy", type=int, default=multiprocessing.cpu_count(), help="spinning processes (0: none)")
    ap.add_argument("--target", choices=["launcher", "ranks"], default="launcher")
    ap.add_argument("--launcher-status", type=int, default=1,
                    help="the status expected from mpirun signalled itself (Open MPI returns 1)")
    ap.add_argument("--guard", type=int, default=300, help="seconds before a run counts as hung")
    ap.add_argument("--holes", type=int, default=12, help="the pigeonhole formula's holes (11: minutes of CPU time)")
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    random.seed(args.seed)

    # A SIGTERM to the script still ends the spinners (through the finally below).
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(3))
    spinners = [multiprocessing.Process(target=spin, daemon=True) for _ in range(args.busy)]
    for s in spinners:
        s.start()
    failures = 0
    try:
        with tempfile.TemporaryDirectory() as folder:
            cnf = os.path.join(folder, "php%d.cnf" % args.holes)
            with open(cnf, "w") as f:
                f.write(pigeonhole(args.holes))
            for program in args.program:
                mpi = "mpirun" in program or "mpiexec" in program
                expected = args.launcher_status if mpi and args.target == "launcher" else 0
                for name in args.signals.split(","):
                    sig = getattr(signal, "SIG" + name)
                    tally = {}
                    bad = 0
                    for i in range(args.runs):
                        r = one_run(program, cnf, folder, i, sig, args.spread, args.target, args.guard)
                        key = "status %d" % r["status"]
                        tally[key] = tally.get(key, 0) + 1
                        wrong = []
                        if r["problem"]:
                            wrong.append(r["problem"])
                        if r["status"] != expected:
                            wrong.append("status %d" % r["status"])
                        if not r["unknown"]:
                            wrong.append("no statistics and s UNKNOWN at the end")
                        if r["result"] != "INDET\n":
                            wrong.append("result file %r" % r["result"])
                        if r["left"]:
                            wrong.append("processes left: %s" % r["left"])
                        if wrong:
                            bad += 1
                            print("  run %d: %s\n%s" % (i, "; ".join(wrong), r["tail"]), flush=True)
                    failures += bad
                    print("%-70s SIG%-4s %d runs, %d right (%s)" % (
                        program[:70], name, args.runs, args.runs - bad,
                        ", ".join("%s: %d" % kv for kv in sorted(tally.items()))), flush=True)
    finally:
        for s in spinners:
            s.terminate()
        for s in spinners:
            s.join()
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()

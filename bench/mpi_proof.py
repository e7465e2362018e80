#!/usr/bin/env python3
"""Measures brivane-mpi's proofs: each unsatisfiable formula is solved by brivane-mpi without a
proof and with an LRAT proof (-lrat -proof=FILE), the two runs taken in turn several times. It
prints the median wall-clock seconds of each (the job's CPU time is not seen from here: the
processes are not this script's children's children as the system counts them), the
sizes of the processes' parts and of the combined proof, the share of the parts' clauses kept,
and the wall-clock and CPU time of rank 0's combination step (from its "c proof:" line).

    python3 bench/mpi_proof.py [--mpi PATH] [--np P] [--threads T] [--runs N] [--timeout S] FILE_OR_FOLDER ...
    python3 bench/mpi_proof.py --check [...] FILE_OR_FOLDER ...

With --check it measures -check-proof instead: each formula without a proof, with -check-proof
alone (no file), with an LRAT proof, and with both, the four runs taken in turn; a checked run
counts only when it printed "c proof checked" before its answer.

A folder stands for its .cnf files. The proof goes to a temporary directory that is removed
afterwards. The processes' searches are not repeatable (the clauses cross between processes
at wall-clock rounds), so the medians of several runs are what to compare.
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ANSWER = re.compile(rb"^s \{?(SATISFIABLE|UNSATISFIABLE|UNKNOWN)\}?", re.M)
PROOF = re.compile(rb"^c proof: (\d+) parts? of (\d+) bytes \((\d+) clauses\), combined (\d+) clauses \(from \d+\) in (\d+) bytes, ([0-9.]+) s \(([0-9.]+) s CPU\)",
                   re.M)


def launcher(np, extra):
    env = dict(os.environ, OMPI_ALLOW_RUN_AS_ROOT="1", OMPI_ALLOW_RUN_AS_ROOT_CONFIRM="1")
    return ["mpirun", "--oversubscribe", "-np", str(np)] + extra, env


def run(cmd, env, timeout):
    """Returns (wall, answer, proof line groups or None)."""
    start = time.monotonic()
    try:
        out = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, timeout=timeout).stdout
    except subprocess.TimeoutExpired:
        return None, "TIMEOUT", None
    wall = time.monotonic() - start
    a = ANSWER.search(out)
    p = PROOF.search(out)
    return wall, a.group(1).decode() if a else "ERROR", p.groups() if p else None


def check_table(args, cmd0, env, tmp):
    """The --check measurement: medians of the four ways, and the overhead of the check."""
    pf = os.path.join(tmp, "p.lrat")
    ways = [("plain", []), ("check", ["-check-proof"]), ("lrat", ["-lrat", "-proof=" + pf]),
            ("lrat+check", ["-check-proof", "-lrat", "-proof=" + pf])]
    print("np %d, threads %d, %d runs each; median wall seconds" % (args.np, args.threads, args.runs))
    print("%-28s %8s %8s %8s %11s %8s %12s" % ("formula", "plain", "check", "overhd", "lrat file", "+check", "overhd"))
    for path in files(args.paths):
        walls = {name: [] for name, _ in ways}
        bad = False
        for _ in range(args.runs):
            for name, extra in ways:
                start = time.monotonic()
                try:
                    out = subprocess.run(cmd0 + [args.mpi, "-threads=%d" % args.threads] + extra + [path],
                                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env,
                                         timeout=args.timeout).stdout
                except subprocess.TimeoutExpired:
                    out = b""
                wall = time.monotonic() - start
                if os.path.exists(pf):
                    os.unlink(pf)
                checked = b"\nc proof checked\ns {UNSATISFIABLE}" in out
                if b"\ns {UNSATISFIABLE}" not in out or ("check" in name and not checked):
                    bad = True
                    break
                walls[name].append(wall)
            if bad:
                break
        name = os.path.basename(path)
        if bad:
            print("%-28s not refuted (and checked) in every run" % name)
            continue
        m = {k: statistics.median(v) for k, v in walls.items()}
        print("%-28s %8.2f %8.2f %7.0f%% %11.2f %8.2f %11.0f%%" %
              (name, m["plain"], m["check"], 100.0 * (m["check"] - m["plain"]) / m["plain"], m["lrat"], m["lrat+check"],
               100.0 * (m["lrat+check"] - m["lrat"]) / m["lrat"]))
        sys.stdout.flush()


def files(paths):
    for p in paths:
        if os.path.isdir(p):
            for f in sorted(os.listdir(p)):
                if f.endswith(".cnf"):
                    yield os.path.join(p, f)
        else:
            yield p


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--mpi", default="build/release/brivane-mpi")
    ap.add_argument("--np", type=int, default=4)
    ap.add_argument("--threads", type=int, default=2)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--timeout", type=float, default=600)
    ap.add_argument("--mca", default="btl tcp,self", help="an Open MPI parameter and value, e.g. 'btl tcp,self'")
    ap.add_argument("--check", action="store_true", help="measure -check-proof (see above)")
    ap.add_argument("paths", nargs="+")
    args = ap.parse_args()
    extra = ["--mca"] + args.mca.split() if args.mca else []
    cmd0, env = launcher(args.np, extra)
    tmp = tempfile.mkdtemp(prefix="mpi-proof-")
    if args.check:
        try:
            check_table(args, cmd0, env, tmp)
        finally:
            shutil.rmtree(tmp, ignore_errors=True)
        return
    print("np %d, threads %d, %d runs each; medians" % (args.np, args.threads, args.runs))
    print("%-28s %9s %9s %8s %11s %11s %9s %8s %9s" % ("formula", "wall", "wall+pf", "overhd", "parts MB", "proof MB",
                                                        "kept %", "comb s", "comb cpu"))
    try:
        for path in files(args.paths):
            plain, proofed, lines = [], [], []
            bad = False
            for _ in range(args.runs):
                w, a, _ = run(cmd0 + [args.mpi, "-threads=%d" % args.threads, path], env, args.timeout)
                pf = os.path.join(tmp, "p.lrat")
                w2, a2, p = run(cmd0 + [args.mpi, "-threads=%d" % args.threads, "-lrat", "-proof=" + pf, path], env,
                                    args.timeout)
                if a != "UNSATISFIABLE" or a2 != "UNSATISFIABLE" or p is None:
                    bad = True
                    break
                plain.append(w)
                proofed.append(w2)
                lines.append(p)
                if os.path.exists(pf):
                    os.unlink(pf)
            name = os.path.basename(path)
            if bad:
                print("%-28s not refuted in every run (or no proof line)" % name)
                continue
            mw = statistics.median(plain)
            pw = statistics.median(proofed)
            parts = statistics.median(int(x[1]) for x in lines) / 1e6
            combined = statistics.median(int(x[4]) for x in lines) / 1e6
            kept = statistics.median(100.0 * int(x[3]) / max(1, int(x[2])) for x in lines)
            comb = statistics.median(float(x[5]) for x in lines)
            comb_cpu = statistics.median(float(x[6]) for x in lines)
            print("%-28s %9.2f %9.2f %7.0f%% %11.2f %11.2f %9.1f %8.3f %9.3f" %
                  (name, mw, pw, 100.0 * (pw - mw) / mw if mw > 0 else 0.0, parts, combined, kept, comb, comb_cpu))
            sys.stdout.flush()
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()

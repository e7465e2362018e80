#!/usr/bin/env python3
"""Answers of the thread portfolio (`brivane -threads=T`) against an independent solver, over
folders of formulas.

    python3 bench/portfolio_answers.py --brivane build/release/brivane --reference cadical \\
        --threads 2,4,8,16 --options=,-extended FOLDER [FOLDER ...]

Every formula is solved once by the reference (a solver outside this project, run as
`REFERENCE FILE`, whose s line gives the answer), then by `brivane OPTIONS -threads=T FILE
RESULT` for every T and every option set asked for (comma-separated; an empty entry is no
option). A run is right when its exit status (10, 20) and its s line agree with the reference
and, for a satisfiable answer, the model in the result file satisfies every clause of the
formula as read here. A formula the reference does not decide within the time-out is skipped; a
portfolio run that does not answer within it counts as unanswered, not wrong. Each wrong run is
printed with its command; the exit status is 1 when any run was wrong. Standard library only.
"""

import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mpi_answers import ANSWER, formulas_in, read_clauses, result_model, satisfies  # noqa: E402


def answer_of(text):
    m = ANSWER.search(text)
    return m.group(1) if m else None


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--brivane", default="build/release/brivane")
    ap.add_argument("--reference", default="cadical")
    ap.add_argument("--threads", default="2,4,8,16")
    ap.add_argument("--options", default=",-extended", help="comma-separated option sets (default: none and -extended)")
    ap.add_argument("--timeout", type=float, default=120)
    ap.add_argument("folders", nargs="+")
    args = ap.parse_args()
    threads = [int(t) for t in args.threads.split(",")]
    option_sets = [o.split() for o in args.options.split(",")]
    runs = right = unanswered = sat = 0
    wrong = []
    with tempfile.TemporaryDirectory() as tmp:
        res = os.path.join(tmp, "result")
        for folder in args.folders:
            for path in formulas_in(folder):
                try:
                    ref = subprocess.run([args.reference, path], capture_output=True, text=True, timeout=args.timeout)
                except subprocess.TimeoutExpired:
                    print("%s: the reference did not answer, skipped" % path)
                    continue
                expected = answer_of(ref.stdout)
                if expected not in ("SATISFIABLE", "UNSATISFIABLE"):
                    continue
                clauses = read_clauses(path) if expected == "SATISFIABLE" else None
                for opts in option_sets:
                    for t in threads:
                        cmd = [args.brivane] + opts + ["-threads=%d" % t, path, res]
                        runs += 1
                        try:
                            r = subprocess.run(cmd, capture_output=True, text=True, timeout=args.timeout)
                        except subprocess.TimeoutExpired:
                            unanswered += 1
                            continue
                        got = answer_of(r.stdout)
                        ok = got == expected and r.returncode == (10 if expected == "SATISFIABLE" else 20)
                        if ok and expected == "SATISFIABLE":
                            with open(res) as f:
                                model = result_model(f.read())
                            ok = model is not None and satisfies(clauses, model)
                            sat += ok
                        if ok:
                            right += 1
                        else:
                            wrong.append(" ".join(cmd))
                            print("WRONG: %s (expected %s, got %s, status %d)" % (" ".join(cmd), expected, got, r.returncode))
    print("runs %d, right %d (satisfiable %d), unanswered %d, wrong %d" % (runs, right, sat, unanswered, len(wrong)))
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())

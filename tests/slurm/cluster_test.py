#!/usr/bin/env python3
"""brivane-mpi under a real Slurm: a one-node cluster started in a temporary folder.

munged (its own key and socket), slurmctld and slurmd run in the foreground as children of
this script with a generated slurm.conf; nothing outside the folder is written, and every
daemon is ended at the end. Then:

  - srun -n 2 --mpi=pmix brivane-mpi -threads=2 on a satisfiable and an unsatisfiable
    formula: one job of two processes, the answer, the model in the result file (checked
    against the formula), srun's status 10 or 20;
  - sbatch --wait with the job script of docs/mpi.md (srun inside), and with mpirun inside the
    allocation: the same through the batch system;
  - scancel of a running job: s UNKNOWN last (with mpirun inside the job, s UNKNOWN or no
    answer line: see the comment there), INDET, and no process of the job left.

Skipped (status 77, with the reason) without Slurm or munge, without brivane-mpi, or when not
run as root (slurmd starts the jobs as their user).

  python3 tests/slurm/cluster_test.py BRIVANE_MPI MPIRUN TESTS_DATA_CNF_DIR
"""

import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

SKIP = 77
GUARD = 300  # seconds: an overall guard for every wait, never a window


def skip(why):
    print("SKIPPED: " + why)
    sys.exit(SKIP)


def poll(what, test, guard=GUARD):
    """Waits until test() is true, testing every 50 ms; fails after the guard."""
    deadline = time.monotonic() + guard
    while not test():
        if time.monotonic() > deadline:
            raise AssertionError("gave up waiting for " + what)
        time.sleep(0.05)


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def read_cnf(path):
    clauses, clause = [], []
    with open(path) as f:
        for line in f:
            if line.startswith(("c", "p")):
                continue
            for tok in line.split():
                lit = int(tok)
                if lit == 0:
                    clauses.append(clause)
                    clause = []
                else:
                    clause.append(lit)
    return clauses


def model_of(result):
    lines = result.split("\n", 1)
    return set(int(t) for t in lines[1].split() if t != "0") if len(lines) > 1 else set()


class Cluster:
    def __init__(self, folder):
        self.dir = folder
        self.daemons = []
        for sub in ("munge", "state", "spool", "log"):
            os.makedirs(os.path.join(folder, sub))
        os.chmod(os.path.join(folder, "munge"), 0o700)
        # The node as slurmd sees it (its CPU count).
        node = subprocess.run(["slurmd", "-C"], capture_output=True, text=True).stdout
        self.cpus = int(re.search(r"CPUs=(\d+)", node).group(1))
        self.host = socket.gethostname().split(".")[0]
        key = os.path.join(folder, "munge", "key")
        with open(key, "wb") as f:
            f.write(os.urandom(1024))
        os.chmod(key, 0o600)
        self.socket = os.path.join(folder, "munge", "socket")
        self.conf = os.path.join(folder, "slurm.conf")
        p = lambda *parts: os.path.join(folder, *parts)
        with open(p("plugstack.conf"), "w"):
            pass
        with open(self.conf, "w") as f:
            f.write("\n".join([
                "ClusterName=brivanetest",
                "SlurmctldHost=%s(127.0.0.1)" % self.host,
                "SlurmctldPort=%d" % free_port(),
                "SlurmdPort=%d" % free_port(),
                "SlurmUser=root",
                "AuthType=auth/munge",
                "CredType=cred/munge",
                "AuthInfo=socket=" + self.socket,
                "StateSaveLocation=" + p("state"),
                "SlurmdSpoolDir=" + p("spool"),
                "SlurmctldPidFile=" + p("slurmctld.pid"),
                "SlurmdPidFile=" + p("slurmd.pid"),
                "SlurmctldLogFile=" + p("log", "slurmctld.log"),
                "SlurmdLogFile=" + p("log", "slurmd.log"),
                "PlugStackConfig=" + p("plugstack.conf"),
                "ProctrackType=proctrack/linuxproc",
                "TaskPlugin=task/none",
                "SelectType=select/cons_tres",
                "SelectTypeParameters=CR_CPU",
                "MpiDefault=none",
                "JobAcctGatherType=jobacct_gather/none",
                "AccountingStorageType=accounting_storage/none",
                "JobCompType=jobcomp/none",
                "ReturnToService=2",
                "KillWait=30",
                "MailProg=/bin/true",
                "NodeName=%s NodeAddr=127.0.0.1 CPUs=%d State=UNKNOWN" % (self.host, self.cpus),
                "PartitionName=test Nodes=ALL Default=YES MaxTime=INFINITE State=UP",
                ""]))
        self.env = dict(os.environ, SLURM_CONF=self.conf, OMPI_ALLOW_RUN_AS_ROOT="1",
                        OMPI_ALLOW_RUN_AS_ROOT_CONFIRM="1")
        for k in list(self.env):
            if k.startswith(("SLURM_", "SBATCH_", "SRUN_", "SALLOC_")) and k != "SLURM_CONF":
                del self.env[k]

    def start(self):
        p = lambda *parts: os.path.join(self.dir, *parts)
        self.daemon(["munged", "-F", "-f", "--socket=" + self.socket, "--key-file=" + p("munge", "key"),
                     "--log-file=" + p("log", "munged.log"), "--pid-file=" + p("munge", "pid"),
                     "--seed-file=" + p("munge", "seed")])
        poll("munged's socket", lambda: os.path.exists(self.socket))
        self.daemon(["slurmctld", "-D", "-i", "-f", self.conf])
        self.daemon(["slurmd", "-D", "-f", self.conf, "-N", self.host])
        poll("the node to be idle", lambda: self.run(["sinfo", "-h", "-o", "%t"]).stdout.strip() == "idle")

    def daemon(self, cmd):
        log = open(os.path.join(self.dir, "log", os.path.basename(cmd[0]) + ".out"), "w")
        self.daemons.append(subprocess.Popen(cmd, stdout=log, stderr=subprocess.STDOUT, env=self.env,
                                             start_new_session=True))

    def run(self, cmd, **kw):
        return subprocess.run(cmd, capture_output=True, text=True, env=self.env, cwd=self.dir, timeout=GUARD, **kw)

    def stop(self):
        if self.daemons:
            self.run(["scancel", "--user=root", "--full"])
        for d in reversed(self.daemons):
            if d.poll() is None:
                d.terminate()
        for d in reversed(self.daemons):
            try:
                d.wait(GUARD)
            except subprocess.TimeoutExpired:
                d.kill()
                d.wait()

    def logs(self):
        text = ""
        for name in sorted(os.listdir(os.path.join(self.dir, "log"))):
            with open(os.path.join(self.dir, "log", name), errors="replace") as f:
                text += "--- %s\n%s" % (name, f.read()[-1500:])
        return text


def processes_under(folder):
    """Pids of processes whose command line names the folder (the jobs' files are there)."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) == os.getpid():
            continue
        try:
            with open("/proc/%s/cmdline" % name, "rb") as f:
                cmd = f.read()
        except OSError:
            continue
        if folder.encode() in cmd and b"brivane-mpi" in cmd:
            found.append(int(name))
    return found


class Checks:
    def __init__(self):
        self.failed = 0

    def expect(self, ok, what, detail=""):
        print(("ok      " if ok else "FAILED  ") + what, flush=True)
        if not ok:
            self.failed += 1
            if detail:
                print("    " + detail.replace("\n", "\n    ")[-4000:], flush=True)
        return ok


def check_answer(c, label, status, out, result, cnf, sat, processes):
    c.expect(status == (10 if sat else 20), "%s: status %d" % (label, status), out)
    c.expect(("\ns {SATISFIABLE}\n" if sat else "\ns {UNSATISFIABLE}\n") in out, label + ": answer line", out)
    c.expect(re.search(r"\nc answered by process \d+ of %d, " % processes, out) is not None,
             label + ": one job of %d processes" % processes, out)
    if sat:
        model = model_of(result)
        c.expect(result.startswith("SAT\n") and all(any(l in model for l in cl) for cl in read_cnf(cnf)),
                 label + ": the result file's model satisfies the formula", result[:200])
    else:
        c.expect(result == "UNSAT\n", label + ": result file UNSAT", result)


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        sys.exit(2)
    exe, mpirun, data = (os.path.abspath(a) if a else a for a in sys.argv[1:])
    missing = [t for t in ("munged", "slurmctld", "slurmd", "srun", "sbatch", "scancel", "sinfo", "squeue")
               if shutil.which(t) is None]
    if missing:
        skip("Slurm or munge is not installed (missing %s; Debian: apt-get install slurm-wlm munge)" % ", ".join(missing))
    if not exe or not os.path.exists(exe):
        skip("brivane-mpi is not built (no MPI found)")
    if os.geteuid() != 0:
        skip("the one-node cluster needs root (slurmd starts the jobs as their user)")

    sat_cnf = os.path.join(data, "prime1849.cnf")
    unsat_cnf = os.path.join(data, "ph6.cnf")
    folder = tempfile.mkdtemp(prefix="brivane-slurm-")
    cluster = Cluster(folder)
    c = Checks()
    # Two CPUs per task for the two threads; on a machine of fewer than four the tasks share.
    cpt = 2 if cluster.cpus >= 4 else 1
    try:
        cluster.start()
        f = lambda name: os.path.join(folder, name)

        # srun launches the two processes itself (PMIx).
        for cnf, sat in ((sat_cnf, True), (unsat_cnf, False)):
            label = "srun -n 2 --mpi=pmix brivane-mpi -threads=2 " + os.path.basename(cnf)
            r = cluster.run(["srun", "-n", "2", "-c", str(cpt), "--mpi=pmix", exe, "-threads=2", cnf, f("res")])
            with open(f("res")) as rf:
                result = rf.read()
            check_answer(c, label, r.returncode, r.stdout, result, cnf, sat, 2)
            os.unlink(f("res"))

        # The batch system: the job script of docs/mpi.md, and mpirun inside the allocation.
        scripts = {
            "srun": "srun --mpi=pmix %s -threads=$SLURM_CPUS_PER_TASK \"$1\" \"$2\"\n" % exe,
            "mpirun": "%s -np $SLURM_NTASKS --bind-to none %s -threads=$SLURM_CPUS_PER_TASK \"$1\" \"$2\"\n" % (mpirun, exe),
        }
        for kind, line in scripts.items():
            with open(f("job-%s.sh" % kind), "w") as js:
                js.write("#!/bin/sh\n#SBATCH --ntasks=2\n#SBATCH --cpus-per-task=%d\n%s" % (cpt, line))
            for cnf, sat in ((sat_cnf, True), (unsat_cnf, False)):
                label = "sbatch --wait (%s inside) %s" % (kind, os.path.basename(cnf))
                r = cluster.run(["sbatch", "--wait", "-o", f("job.out"), "-e", f("job.err"), f("job-%s.sh" % kind),
                                 cnf, f("res")])
                with open(f("job.out")) as jo, open(f("res")) as rf:
                    out, result = jo.read(), rf.read()
                check_answer(c, label, r.returncode, out, result, cnf, sat, 2)
                os.unlink(f("res"))

        # scancel of a running job (the pigeonhole formula of 11 holes: far beyond a quick search),
        # once rank 0 has said the parse time (its output to a file comes in blocks).
        holes, php = 11, f("php11.cnf")
        x = lambda p, h: p * holes + h + 1
        clauses = [[x(p, h) for h in range(holes)] for p in range(holes + 1)]
        clauses += [[-x(p, h), -x(q, h)] for h in range(holes) for p in range(holes + 1) for q in range(p + 1, holes + 1)]
        with open(php, "w") as pf:
            pf.write("p cnf %d %d\n" % ((holes + 1) * holes, len(clauses)))
            pf.writelines(" ".join(map(str, cl)) + " 0\n" for cl in clauses)
        for kind in scripts:
            label = "scancel of a running job (%s inside)" % kind
            out_path = f("cancel-%s.out" % kind)
            r = cluster.run(["sbatch", "--parsable", "-o", out_path, "-e", f("cancel.err"), f("job-%s.sh" % kind),
                             php, f("res")])
            job = r.stdout.strip().split(";")[0]

            def searching():
                try:
                    with open(out_path) as jo:
                        return "c |  Parse time:" in jo.read()  # flushed, the search next
                except OSError:
                    return False
            poll("the search of job " + job, searching)
            cluster.run(["scancel", job])
            poll("job %s to end" % job, lambda: cluster.run(["squeue", "-h", "-j", job]).stdout.strip() == "")
            with open(out_path) as jo:
                out = jo.read()
            result = open(f("res")).read() if os.path.exists(f("res")) else ""
            detail = out[-600:] + open(f("cancel.err")).read()
            if kind == "srun":
                c.expect(re.search(r"\nc CPU time +: .*\n(c .*\n)*\ns UNKNOWN\n$", out) is not None,
                         label + ": statistics and s UNKNOWN last", detail)
            else:
                # mpirun, signalled with its processes, forwards no output written after its own
                # signal (it exits without reading its processes' terminals once more): rank 0's
                # statistics and s UNKNOWN may be lost. A clean end: no other answer line.
                lines = [l for l in out.split("\n") if l.startswith("s ")]
                c.expect(lines in ([], ["s UNKNOWN"]), label + ": s UNKNOWN or no answer line", detail)
            c.expect(result == "INDET\n", label + ": result file INDET", result)
            left = processes_under(folder)
            deadline = time.monotonic() + GUARD
            while left and time.monotonic() < deadline:
                time.sleep(0.05)
                left = processes_under(folder)
            c.expect(not left, label + ": no process left", str(left))
            if os.path.exists(f("res")):
                os.unlink(f("res"))
    except Exception as e:  # a hung wait or a daemon that did not start: say so with the logs
        c.expect(False, "cluster run: %s" % e, cluster.logs())
    finally:
        cluster.stop()
        left = [d.pid for d in cluster.daemons if d.poll() is None]
        c.expect(not left, "every daemon ended", str(left))
        left = processes_under(folder)
        c.expect(not left, "no brivane-mpi process left", str(left))
        if c.failed:
            print(cluster.logs())
        shutil.rmtree(folder, ignore_errors=True)
    sys.exit(1 if c.failed else 0)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Times label_edges_mpi against one label_edges process on the same files, on one machine.

  strong_scaling.py [--pairs N] [--ranks 1,2,4,8] [--spread] [--bin DIR] FILE... [-- OPTION...]

For each count of ranks P (by default 1, 2, 4, 8 and as many as the machine has cores), runs
N alternating pairs of freshly started processes, one `label_edges` run its default way and
one `mpirun -np P label_edges_mpi`, both with the OPTIONs given after `--` (say `--memory 1G`),
and prints the median time of each, the median of the pair ratios (MPI over one process) with
the least and greatest, then the peak resident memory of every rank in one further run: the
largest, the mean and the largest over the mean. Every run's summary must be the one
process's; a run that fails is shown with its message. Where one process cannot make the run,
as with a budget too small for the vertices (`-- --memory 256M`), each count of ranks is
tried once, to show whether spreading the edges makes it. With --spread, label_edges_mpi
spreads the ids over the ranks from the start. The programs are those of DIR (by default
build/release).

As root, mpirun is given OMPI_ALLOW_RUN_AS_ROOT; ranks are not bound to cores.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time


def mpi_environment():
    env = dict(os.environ)
    env["OMPI_ALLOW_RUN_AS_ROOT"] = "1"
    env["OMPI_ALLOW_RUN_AS_ROOT_CONFIRM"] = "1"
    return env


def mpirun(ranks, command, *launcher):
    return (["mpirun", "--bind-to", "none", "--oversubscribe", "--quiet", *launcher,
             "-np", str(ranks)] + command)


def timed(command, env=None):
    """The wall time of one run, its standard output and its standard error."""
    start = time.perf_counter()
    done = subprocess.run(command, env=env, capture_output=True, text=True)
    seconds = time.perf_counter() - start
    if done.returncode != 0:
        return seconds, None, done.stderr.strip().splitlines()[-1:]
    return seconds, done.stdout, []


def rank_peaks(ranks, program, arguments, env):
    """Each rank's peak resident memory, in MiB, from one run of `ranks` ranks."""
    with tempfile.TemporaryDirectory() as folder:
        wrapped = ["sh", "-c",
                   '/usr/bin/time -f %M -o "$0/peak.$OMPI_COMM_WORLD_RANK" "$@"',
                   folder, program] + arguments
        # Every rank runs to its end, so that each writes its peak, even where one fails.
        subprocess.run(mpirun(ranks, wrapped, "--mca", "orte_abort_on_non_zero_status", "0"),
                       env=env, capture_output=True)
        peaks = []
        for rank in range(ranks):
            with open(os.path.join(folder, f"peak.{rank}")) as kib:
                peaks.append(int(kib.read().split()[-1]) / 1024)
        return peaks


def spread(values):
    return f"{statistics.median(values):.2f} [{min(values):.2f}, {max(values):.2f}]"


def main():
    if "--" in sys.argv:
        split = sys.argv.index("--")
        own, options = sys.argv[1:split], sys.argv[split + 1:]
    else:
        own, options = sys.argv[1:], []
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--pairs", type=int, default=5)
    parser.add_argument("--ranks", default=f"1,2,4,8,{os.cpu_count()}")
    parser.add_argument("--spread", action="store_true")
    parser.add_argument("--bin", default="build/release")
    parser.add_argument("files", nargs="+")
    given = parser.parse_args(own)
    one = os.path.join(given.bin, "label_edges")
    across = os.path.join(given.bin, "label_edges_mpi")
    arguments = options + given.files
    across_arguments = (["--spread"] if given.spread else []) + arguments
    env = mpi_environment()

    _, expected, failure = timed([one] + arguments)
    if expected is None:
        # The run one process cannot make: each count of ranks is tried once.
        print(f"one process fails: {' '.join(failure)}")
        given.pairs = 1
    else:
        print(f"one process: summary {' '.join(expected.split())}")
    print("ranks  one process s  ranks s  ratio [least, greatest]  "
          "peak MiB: largest  mean  largest/mean")
    for ranks in sorted({int(p) for p in given.ranks.split(",")}):
        timed(mpirun(ranks, [across] + across_arguments), env)  # warm-up
        ones, manys, ratios, failed = [], [], [], []
        for _ in range(given.pairs):
            a, _, _ = timed([one] + arguments)
            b, summary, failure = timed(mpirun(ranks, [across] + across_arguments), env)
            if summary is None:
                failed = failure
                break
            if expected is None:
                print(f"{ranks:5}  makes it in {b:.2f} s: {' '.join(summary.split())}")
            elif summary != expected:
                sys.exit(f"{ranks} ranks gave another summary: {' '.join(summary.split())}")
            ones.append(a)
            manys.append(b)
            ratios.append(b / a)
        peaks = rank_peaks(ranks, across, across_arguments, env)
        mean = statistics.mean(peaks)
        memory = f"{max(peaks):.0f}  {mean:.0f}  {max(peaks) / mean:.2f}"
        if failed:
            print(f"{ranks:5}  fails: {' '.join(failed)}  {memory}")
        elif expected is None:
            print(f"{ranks:5}  peak MiB: {memory}")
        else:
            print(f"{ranks:5}  {statistics.median(ones):13.2f}  {statistics.median(manys):7.2f}  "
                  f"{spread(ratios):23}  {memory}")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Kill soak: orders piped one after another into the real order-console on a
data folder of its own, each run killed with SIGKILL at a random moment. In a
quarter of the runs an admin's view reads the order history meanwhile (a
shared hold on it until the kill), so a completion has to wait for it. With
--wine the Windows program of a preset runs under Wine instead, and the kill
goes to the Windows program's own process; there a Unix hold is none to the
program, so no view holds the history (the concurrency run has real views).
Then both files are read strictly and the figures printed; every one after
"archived" must be 0:

  torn          bytes in either file that are not a whole record
  lost          a run that ended normally after completing, with no archive
  doubled       a bill archived more than once
  unlike        an archive whose bytes differ from the run's bill in bill.txt
  unarchived    a bill that reached standard output but not the order history
  mixed         a bill in bill.txt holding another run's entries
  failed        a run that ended on its own with a status other than 0

Usage: reliability/kill_soak.py [--runs N] [--short] [--seed S] [--wine PRESET]"""

import argparse
import fcntl
import os
import random
import signal
import statistics
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree clean
from test_records import (HEADER, ORDERING_PROMPT, build_console, data_files, quantities,
                          read_bills, read_history, running)


def order_input(run, rng):
    """A run's answers: 1 to 8 dishes, each quantity naming the run, then
    completion, or now and then Exit (an order left in the bill file)."""
    lines = ["2"]
    for pick in range(rng.randint(1, 8)):
        lines += [str(rng.randint(1, 4)), str(rng.randint(1, 3)), f"r{run}.{pick}"]
    lines.append("6" if rng.random() < 0.1 else "5")
    return ("\n".join(lines) + "\n").encode(), lines[-1] == "5"


def play(program, answers, kill_after, history=None):
    """Runs one console, kills the program `kill_after` seconds after its
    process started unless it has ended, and returns (status or None when
    killed, standard output, seconds the program ran). With `history`, the
    order history is held shared until then, as a view does."""
    if history:
        view = open(history, "rb")
        fcntl.flock(view, fcntl.LOCK_SH)
    console = program.start()
    console.stdin.write(answers)
    console.stdin.close()
    pid = program.process(console)
    start = time.monotonic()
    killed = False
    if kill_after is not None and pid is not None:
        time.sleep(kill_after)
        # Wine's loader reports a Windows program killed as ended with 0.
        killed = running(pid)
        if killed:
            os.kill(pid, signal.SIGKILL)
    if history:
        view.close()
    out = console.stdout.read()
    console.stderr.read()
    # The program's own life: under Wine the loader outlives it.
    while pid is not None and running(pid):
        time.sleep(0.001)
    ran = time.monotonic() - start
    status = console.wait()
    return (None if status == -signal.SIGKILL or killed else status), out, ran


def run_of(bill):
    """The run whose entries a bill holds, or None when it holds none; a
    bill holding several runs' entries gives "mixed"."""
    runs = {q.split(b".")[0] for q in quantities(bill)}
    if len(runs) > 1:
        return "mixed"
    return runs.pop().decode() if runs else None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=1000)
    parser.add_argument("--short", action="store_true", help="100 runs")
    parser.add_argument("--seed", type=int, default=int(time.time()))
    parser.add_argument("--wine", metavar="PRESET", choices=("windows", "windows-x86"),
                        help="the Windows program of PRESET, under Wine")
    args = parser.parse_args()
    runs = 100 if args.short else args.runs
    rng = random.Random(args.seed)
    program, data = build_console("kill-soak", args.wine)

    # The kill moments spread over the length of a slow run, and a little past
    # it: run lengths vary with the disk's flushes.
    lengths = [play(program, order_input(f"c{calibration}", rng)[0], None)[2]
               for calibration in range(20)]
    span = statistics.quantiles(lengths, n=10)[-1] * 1.2

    completing, ended, killed, failed, printed = {}, {}, 0, 0, set()
    for run in range(runs):
        answers, completes = order_input(run, rng)
        viewed = data / "order-history.txt" if rng.random() < 0.25 and not args.wine else None
        status, out, _ = play(program, answers, rng.uniform(0, span), viewed)
        name = f"r{run}"
        completing[name] = completes
        if status is None:
            killed += 1
        elif status != 0:
            failed += 1
        ended[name] = status
        tail = out[out.rfind(ORDERING_PROMPT) + len(ORDERING_PROMPT):] if ORDERING_PROMPT in out else b""
        if completes and (HEADER in tail or tail.startswith(b"\r\n+")):
            printed.add(name)

    bill_bytes, history_bytes = data_files(data)
    bills, torn_bills = read_bills(bill_bytes)
    archives, torn_archives = read_history(history_bytes)
    bill_of = {}
    mixed = 0
    for bill in bills:
        owner = run_of(bill)
        if owner == "mixed":
            mixed += 1
        elif owner:
            bill_of[owner] = bill
    archived = {}
    unlike = 0
    for bill in archives:
        owner = run_of(bill)
        if owner is None:
            continue
        if owner == "mixed" or bill_of.get(owner) != bill:
            unlike += 1
        archived[owner] = archived.get(owner, 0) + 1
    lost = sum(1 for name, status in ended.items()
               if status == 0 and completing[name] and not archived.get(name))
    doubled = sum(1 for count in archived.values() if count > 1)
    unarchived = sum(1 for name in printed if not archived.get(name))

    figures = {
        "runs": runs, "killed": killed, "archived": sum(1 for name in ended if archived.get(name)),
        "torn": torn_bills + torn_archives, "lost": lost, "doubled": doubled, "unlike": unlike,
        "unarchived": unarchived, "mixed": mixed, "failed": failed,
    }
    print(f"kill soak{' of ' + args.wine + ' under Wine' if args.wine else ''},"
          f" seed {args.seed}, kill moments over {span * 1000:.1f} ms;"
          f" bill.txt {len(bill_bytes)} bytes, order-history.txt {len(history_bytes)} bytes")
    print("  ".join(f"{key} {value}" for key, value in figures.items()))
    faults = {key: value for key, value in figures.items()
              if key not in ("runs", "killed", "archived") and value}
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

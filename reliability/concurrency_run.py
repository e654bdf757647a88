#!/usr/bin/env python3
"""Concurrency run: consoles at once on one data folder (8 by default), each
looping orders and admin views until the time is up, beside one admin whose
views are read only after a pause (a pager left open) over a history larger
than a pipe holds. With --wine the Windows program of a preset runs under
Wine instead. Then the figures; every one after "stalled" must be 0:

  overlapping   two orders taken at once (one accepted before the other's
                last answer before completion)
  refused-badly a console refused an order without status 1 and the one
                line "... in use by another order console"
  failed        a run that ended otherwise than with status 0 or a refusal
                (a completion that could not archive its bill among them)
  unread        a view that said the order history cannot be read
  torn-views    a view that showed bytes which are not whole history records
  torn          bytes in either file that are not whole records
  mixed         a bill holding entries of more than one order
  lost          a completed order missing from the history
  doubled       a bill archived more than once
  unlike        an archive whose bytes differ from the order's bill
  out-of-order  the history's bills in another order than bill.txt's

Usage: reliability/concurrency_run.py [--seconds S] [--consoles N] [--seed S] [--wine PRESET]"""

import argparse
import os
import random
import select
import sys
import threading
import time

sys.dont_write_bytecode = True  # keep the source tree clean
from test_records import (BORDER, HEADER, IN_USE, LINES, ORDERING_PROMPT, SEPARATOR,
                          build_console, data_files, quantities, read_bills, read_history)

ADMIN_MENU = b"\r\nWelcome to Restaurant Admin"
UNREADABLE = b"The order history cannot be read"
STALL_SECONDS = 2.5  # longer than a completion waits for the history


def read_until(console, text, out):
    """Reads standard output into `out` until it holds `text` or ends;
    whether `text` came."""
    while text not in out:
        select.select([console.stdout], [], [])
        piece = os.read(console.stdout.fileno(), 65536)
        if not piece:
            return False
        out += piece
    return True


class Tally:
    def __init__(self):
        self.lock = threading.Lock()
        self.counts = {key: 0 for key in (
            "orders", "refused", "views", "stalled", "overlapping", "refused-badly", "failed", "unread",
            "torn-views")}
        self.spans = []       # (accepted, last answer before completion) of each order
        self.completed = []   # tags of orders that ended with status 0 after "5"

    def add(self, key, count=1):
        with self.lock:
            self.counts[key] += count


def order(program, tag, rng, tally):
    console = program.start()
    out = bytearray()
    console.stdin.write(b"2\n")
    accepted = read_until(console, ORDERING_PROMPT, out)
    start = time.monotonic()
    if accepted:
        for pick in range(rng.randint(1, 4)):
            answers = f"{rng.randint(1, 4)}\n{rng.randint(1, 3)}\n{tag}.{pick}\n".encode()
            console.stdin.write(answers)
            out.clear()
            read_until(console, ORDERING_PROMPT, out)
            time.sleep(rng.uniform(0, 0.003))
        end = time.monotonic()
        console.stdin.write(b"5\n")
    try:
        console.stdin.close()
    except BrokenPipeError:
        pass
    console.stdout.read()
    err = console.stderr.read()
    status = console.wait()
    if accepted and status == 0:
        with tally.lock:
            tally.spans.append((start, end))
            tally.completed.append(tag)
        tally.add("orders")
    elif not accepted and status == 1:
        tally.add("refused")
        text = err.decode(errors="replace")
        if not IN_USE.search(text) or text.count("\n") != 1:
            tally.add("refused-badly")
    else:
        tally.add("failed")


def view(program, tally, stall=0):
    console = program.start()
    console.stdin.write(b"1\n1\n4\n")
    console.stdin.close()
    time.sleep(stall)
    out = console.stdout.read()
    console.stderr.read()
    console.wait()
    tally.add("stalled" if stall else "views")
    if console.returncode != 0:
        tally.add("failed")
    # The history shown lies between the admin menu's two showings.
    menus = out.split(ADMIN_MENU)
    shown = menus[1][menus[1].index(b">") + 1:] if len(menus) == 3 else b"?"
    if UNREADABLE in shown:
        tally.add("unread")
    elif read_history(shown)[1]:
        tally.add("torn-views")


def console_loop(program, number, deadline, seed, tally):
    rng = random.Random(seed * 100 + number)
    runs = 0
    while time.monotonic() < deadline:
        try:
            if rng.random() < 0.5:
                order(program, f"k{number}n{runs}", rng, tally)
            else:
                view(program, tally)
        except OSError as error:
            print(f"console {number}: {error}", file=sys.stderr)
            tally.add("failed")
        runs += 1


def stalled_loop(program, deadline, tally):
    while time.monotonic() < deadline:
        view(program, tally, STALL_SECONDS)


def earlier_history(count):
    """Whole archived bills of earlier orders, tagged "e<n>"."""
    return b"".join(HEADER + LINES[n % len(LINES)] + f" xe{n}.0|".encode() + BORDER + SEPARATOR
                    for n in range(count))


def owner(bill):
    """The order whose entries a bill holds: None without entries, "mixed"
    when several orders' entries are in it."""
    tags = {q.rsplit(b".", 1)[0].decode() for q in quantities(bill)}
    return tags.pop() if len(tags) == 1 else ("mixed" if tags else None)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--consoles", type=int, default=8)
    parser.add_argument("--seed", type=int, default=int(time.time()))
    parser.add_argument("--wine", metavar="PRESET", choices=("windows", "windows-x86"),
                        help="the Windows program of PRESET, under Wine")
    args = parser.parse_args()
    program, data = build_console("concurrency", args.wine)
    (data / "order-history.txt").write_bytes(earlier_history(600))
    tally = Tally()
    deadline = time.monotonic() + args.seconds
    threads = [threading.Thread(target=console_loop, args=(program, n, deadline, args.seed, tally))
               for n in range(args.consoles)]
    threads.append(threading.Thread(target=stalled_loop, args=(program, deadline, tally)))
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()

    spans = sorted(tally.spans)
    tally.add("overlapping", sum(1 for a, b in zip(spans, spans[1:]) if b[0] < a[1]))
    bill_bytes, history_bytes = data_files(data)
    bills, torn_bills = read_bills(bill_bytes)
    archives, torn_archives = read_history(history_bytes)
    bill_of = {owner(bill): bill for bill in bills}
    archives = [bill for bill in archives if not (owner(bill) or "").startswith("e")]
    archived_owners = [owner(bill) for bill in archives]
    completed = set(tally.completed)
    in_bill_order = [owner(bill) for bill in bills if owner(bill) in completed]
    figures = dict(tally.counts)
    figures.update({
        "torn": torn_bills + torn_archives,
        "mixed": sum(1 for bill in bills + archives if owner(bill) == "mixed"),
        "lost": sum(1 for tag in completed if tag not in archived_owners),
        "doubled": len(archived_owners) - len(set(archived_owners)),
        "unlike": sum(1 for bill in archives if bill_of.get(owner(bill)) != bill),
        "out-of-order": sum(1 for a, b in zip(in_bill_order, archived_owners) if a != b),
    })
    print(f"{args.consoles} consoles{' of ' + args.wine + ' under Wine' if args.wine else ''} for {args.seconds:g} s, seed {args.seed}:"
          f" bill.txt {len(bill_bytes)} bytes, order-history.txt {len(history_bytes)} bytes")
    print("  ".join(f"{key} {value}" for key, value in figures.items()))
    faults = [key for key, value in figures.items()
              if key not in ("orders", "refused", "views", "stalled") and value]
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

"""Shared by the kill soak and the concurrency run: a build of order-console
on a data folder of its own, and a strict reader of the two data files."""

import os
import subprocess
from pathlib import Path

HEADER = b"\r\n+-------Generated Bill-------+"
BORDER = b"\r\n+----------------------------+"
SEPARATOR = b"\r\n" + b"*" * 56
DISHES = [
    ["Malai Chaap", "Paneer Tikka", "Chicken Tandoori"],
    ["Dal Makhani", "Paneer Tikka Masala", "Butter Chicken"],
    ["Roti", "Butter Naan", "Tandoori Parantha"],
    ["Lassi", "Choco Lava Cake", "Rasmalai(2pcs)"],
]
LINES = [b"\r\n|  " + name.encode().ljust(22) + b"|" for names in DISHES for name in names]
ORDERING_PROMPT = b"Enter Your Option(1-6) >"
IN_USE = "in use by another order console"
ROOT = Path(__file__).resolve().parent.parent


def build_console(name):
    """Builds order-console in build/<name> with its data folder in that build
    tree, empties the folder's two files, and returns (binary, data folder)."""
    build = ROOT / "build" / name
    base = build / "data"
    subprocess.run(
        ["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
         "-DBUILD_TESTING=OFF", "-DBUILD_INSTALL_NOTICE=OFF", f"-DORDER_CONSOLE_BASE_DIR={base}"],
        check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "--target", "order-console"],
                   check=True, stdout=subprocess.DEVNULL)
    data = base / "file handling"
    data.mkdir(parents=True, exist_ok=True)
    for file in ("bill.txt", "order-history.txt"):
        (data / file).write_bytes(b"")
    return build / "order-console" / "order-console", data


def _entry_end(data, at):
    """The end of the bill entry at `at`, or None: a dish line, " x", a
    quantity of at most 50 bytes without CR or LF, "|" and the border."""
    if not any(data.startswith(line, at) for line in LINES):
        return None
    at += len(LINES[0])
    if not data.startswith(b" x", at):
        return None
    at += 2
    end = data.find(b"|" + BORDER, at, at + 50 + 1 + len(BORDER))
    if end < 0 or b"\r" in data[at:end] or b"\n" in data[at:end]:
        return None
    return end + 1 + len(BORDER)


def _bill_end(data, at):
    """The end of the bill (a header and its entries) at `at`, or None."""
    if not data.startswith(HEADER, at):
        return None
    at += len(HEADER)
    while (end := _entry_end(data, at)) is not None:
        at = end
    return at


def quantities(bill):
    """The quantities of a whole bill's entries, in order."""
    found, at = [], len(HEADER)
    while at < len(bill):
        end = _entry_end(bill, at)
        found.append(bill[at + len(LINES[0]) + 2:end - 1 - len(BORDER)])
        at = end
    return found


def _records(data, separator):
    """Whole records of `data` and the count of torn stretches between them."""
    records, torn, at = [], 0, 0
    while at < len(data):
        end = _bill_end(data, at)
        if end is not None and separator:
            end = end + len(SEPARATOR) if data.startswith(SEPARATOR, end) else None
        if end is None:
            torn += 1
            # Take up again at the next header, as a reader of the file would.
            at = data.find(HEADER, at + 1)
            if at < 0:
                break
            continue
        records.append(data[at:end - len(SEPARATOR) if separator else end])
        at = end
    return records, torn


def read_bills(data):
    """The bills in bill.txt's bytes, and how many torn stretches lie between."""
    return _records(data, separator=False)


def read_history(data):
    """The bills archived in order-history.txt's bytes, and the torn stretches."""
    return _records(data, separator=True)


def data_files(folder):
    return (Path(folder, "bill.txt").read_bytes(), Path(folder, "order-history.txt").read_bytes())


def start_console(exe):
    return subprocess.Popen([exe], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, bufsize=0, cwd=os.path.dirname(exe))

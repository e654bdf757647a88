"""Test support for the kill soak and the concurrency run: a build of
order-console on a data folder of its own, for Linux or for Windows under
Wine, and a strict reader of the two data files."""

import os
import re
import subprocess
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


def record_texts():
    """The texts of order-console/test_records.txt, by name, as bytes: each
    line NAME=BYTES, in which \\r, \\n and \\\\ stand for CR, LF and a backslash."""
    escapes = {"r": "\r", "n": "\n", "\\": "\\"}
    texts = {}
    for line in (ROOT / "order-console" / "test_records.txt").read_text("ascii").splitlines():
        if line and not line.startswith("#"):
            name, value = line.split("=", 1)
            texts[name] = re.sub(r"\\(.)", lambda m: escapes[m.group(1)], value).encode("ascii")
    return texts


TEXTS = record_texts()
HEADER = TEXTS["bill_header"]
BORDER = TEXTS["bill_border"]
SEPARATOR = TEXTS["history_separator"]
LINES = [TEXTS[f"dish_line_{category}_{dish}"] for category in range(1, 5) for dish in range(1, 4)]
ORDERING_PROMPT = b"Enter Your Option(1-6) >"
# How the one error line of a refused order ends: on Linux the console that
# holds the bill follows, where it is still there to be named.
IN_USE = re.compile(r"in use by another order console( \(user [^,]+, process [0-9]+\))?\n\Z")


class Program:
    """A build of order-console and how to start it: directly, or under Wine
    with `wine_prefix`."""

    def __init__(self, exe, wine_prefix=None):
        self.exe = exe
        self.wine_prefix = wine_prefix

    def start(self):
        """Starts a console with its three standard streams on pipes. Under
        Wine it starts a process group of its own, in which process() finds
        the Windows program."""
        command = [self.exe]
        if self.wine_prefix:
            command = [ROOT / "scripts" / "wine-run", self.wine_prefix, self.exe]
        return subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, bufsize=0, cwd=os.path.dirname(self.exe),
                                start_new_session=bool(self.wine_prefix))

    def process(self, console, timeout=60):
        """The process id of the program itself, once it runs, or None when
        the console ended first. Under Wine a 64-bit program runs in a process
        of its own beside the loader (start.exe), a 32-bit one in the loader's
        process once it is loaded: either way the process of the console's
        group whose first argument names the .exe."""
        if not self.wine_prefix:
            return console.pid
        deadline = time.monotonic() + timeout
        while console.poll() is None and time.monotonic() < deadline:
            for entry in os.scandir("/proc"):
                if entry.name.isdigit() and self._runs_exe(entry.name, console.pid):
                    return int(entry.name)
            time.sleep(0.005)
        return None

    def _runs_exe(self, pid, group):
        try:
            with open(f"/proc/{pid}/stat", "rb") as stat:
                fields = stat.read().rsplit(b")", 1)[1].split()
            with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                first = cmdline.read().split(b"\0", 1)[0]
        except OSError:
            return False
        name = first.replace(b"\\", b"/").rsplit(b"/", 1)[-1]
        return int(fields[2]) == group and name == os.path.basename(self.exe).encode()


def running(pid):
    """Whether process `pid` is alive: neither gone nor ended and unreaped."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as stat:
            return stat.read().rsplit(b")", 1)[1].split()[0] != b"Z"
    except OSError:
        return False


def build_console(name, wine_preset=None):
    """Builds order-console in build/<name> with its data folder in that build
    tree, empties the folder's two files, and returns (Program, data folder).
    With `wine_preset` (windows or windows-x86) it builds that preset's
    Windows program in build/<name>-<preset>, to run under Wine in the
    preset's own prefix, build/<preset>/wine."""
    build = ROOT / "build" / (f"{name}-{wine_preset}" if wine_preset else name)
    base = build / "data"
    options = ["-DBUILD_TESTING=OFF", "-DBUILD_INSTALL_NOTICE=OFF"]
    if wine_preset:
        configure = ["cmake", "--preset", wine_preset, "-B", build,
                     f"-DORDER_CONSOLE_BASE_DIR=Z:{base}"]
    else:
        # Ninja, as every preset: make is no build package.
        configure = ["cmake", "-G", "Ninja", "-S", ROOT, "-B", build,
                     "-DCMAKE_BUILD_TYPE=RelWithDebInfo", f"-DORDER_CONSOLE_BASE_DIR={base}"]
    subprocess.run(configure + options, check=True, stdout=subprocess.DEVNULL, cwd=ROOT)
    subprocess.run(["cmake", "--build", build, "--target", "order-console"],
                   check=True, stdout=subprocess.DEVNULL)
    data = base / "file handling"
    data.mkdir(parents=True, exist_ok=True)
    for file in ("bill.txt", "order-history.txt"):
        (data / file).write_bytes(b"")
    if not wine_preset:
        return Program(build / "order-console" / "order-console"), data
    prefix = ROOT / "build" / wine_preset / "wine"
    subprocess.run([ROOT / "scripts" / "wine-run", prefix], check=True)  # made on first use
    return Program(build / "order-console" / "order-console.exe", prefix), data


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

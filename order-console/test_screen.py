#!/usr/bin/python3
"""Test support for program_terminal_test.cc: prints the screen that a
terminal shows after the bytes on standard input, one row a line, blanks at
the ends of rows cut, in UTF-8. The terminal (pyte, Debian's python3-pyte) has
80 columns and rows enough that nothing scrolls off; it acts on C1 controls,
reads UTF-8 or, with --8bit, one byte a character (ISO 8859-1, as xterm or
the Linux console outside a UTF-8 locale), and returns the carriage at a line
feed, as a terminal's ONLCR output mode does.

Usage: test_screen.py [--8bit] <BYTES"""

import sys

try:
    import pyte
except ImportError:
    sys.exit("test_screen.py: pyte is not installed (Debian: python3-pyte)")


def main():
    eight_bit = sys.argv[1:] == ["--8bit"]
    if sys.argv[1:] not in ([], ["--8bit"]):
        sys.exit(__doc__.rsplit("\n", 1)[-1])
    data = sys.stdin.buffer.read()
    screen = pyte.Screen(80, data.count(b"\n") + len(data) // 80 + 1)
    screen.set_mode(pyte.modes.LNM)
    stream = pyte.ByteStream(screen)
    if eight_bit:
        stream.feed(b"\x1b%@")  # the terminal's own switch to one byte a character
    stream.feed(data)
    rows = [row.rstrip() for row in screen.display]
    while rows and not rows[-1]:
        rows.pop()
    sys.stdout.buffer.write("".join(row + "\n" for row in rows).encode())


main()

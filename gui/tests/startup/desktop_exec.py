#!/usr/bin/env python3
"""Prints the command line of a desktop entry's Exec key as the desktop
session reads it, one argument after another, each ended by a NUL byte:
the value's string escapes first, then the Exec quoting (arguments split at
spaces, double quotes around an argument, \\" \\` \\$ \\\\ inside them, %%
for a percent sign). A field code other than %% is refused: the entries the
engine writes hold none.
    desktop_exec.py <file.desktop>"""
import sys


def exec_value(path):
    group = None
    with open(path, encoding="utf-8") as entry:
        for line in entry.read().split("\n"):
            if line.startswith("["):
                group = line
            elif group == "[Desktop Entry]" and "=" in line and not line.startswith("#"):
                key, value = line.split("=", 1)
                if key.strip() == "Exec":
                    return value.lstrip(" ")
    sys.exit("no Exec key in " + path)


def unescape(value):
    out, i = [], 0
    while i < len(value):
        c = value[i]
        if c == "\\" and i + 1 < len(value):
            i += 1
            c = {"s": " ", "n": "\n", "t": "\t", "r": "\r"}.get(value[i], value[i])
        out.append(c)
        i += 1
    return "".join(out)


def split(command):
    arguments, current, quoted, started, i = [], [], False, False, 0
    while i < len(command):
        c = command[i]
        if c == "%":
            if command[i + 1:i + 2] != "%":
                sys.exit("a field code in Exec: " + command)
            i += 1
            current.append("%")
            started = True
        elif quoted:
            if c == "\\" and i + 1 < len(command) and command[i + 1] in '"`$\\':
                i += 1
                current.append(command[i])
            elif c == '"':
                quoted = False
            else:
                current.append(c)
        elif c == " ":
            if started:
                arguments.append("".join(current))
            current, started = [], False
        elif c == '"':
            quoted, started = True, True
        else:
            current.append(c)
            started = True
        i += 1
    if quoted:
        sys.exit("an unterminated quote in Exec: " + command)
    if started:
        arguments.append("".join(current))
    return arguments


arguments = split(unescape(exec_value(sys.argv[1])))
sys.stdout.buffer.write(b"".join(a.encode("utf-8") + b"\0" for a in arguments))

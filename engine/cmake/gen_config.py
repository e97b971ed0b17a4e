#!/usr/bin/env python3
"""Turns the configuration key table (data/config_keys.tsv) into the C++
source of qx::coreres::ConfigurationTable.

Input: UTF-8 text. '#' lines and blank lines are ignored; "[generic]" and
"[rows]" open the two sections; every other line is KEY, one TAB, VALUE
(VALUE may be empty). Keys are upper-case letters, digits and underscores
and occur once. Any other line stops the build with its line number.
"""
import re
import sys

KEY = re.compile(r"^[A-Z0-9_]+$")


def fail(path, number, message):
    sys.stderr.write("%s:%d: %s\n" % (path, number, message))
    sys.exit(1)


def literal(text):
    out = []
    for ch in text:
        code = ord(ch)
        if ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        elif 0x20 <= code < 0x7F:
            out.append(ch)
        elif code > 0xFFFF:
            out.append("\\U%08X" % code)
        else:
            out.append("\\u%04X" % code)
    return 'L"' + "".join(out) + '"'


def parse(path):
    section = None
    seen = {}
    entries = []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\n").rstrip("\r")
            if not line.strip() or line.startswith("#"):
                continue
            if line in ("[generic]", "[rows]"):
                section = line[1:-1]
                continue
            if section is None:
                fail(path, number, "entry before the first section")
            if line.count("\t") != 1:
                fail(path, number, "expected KEY<TAB>VALUE")
            key, value = line.split("\t")
            if not KEY.match(key):
                fail(path, number, "bad key %r" % key)
            if any(ord(c) < 0x20 or ord(c) == 0x7F for c in value):
                fail(path, number, "control character in the value of %s" % key)
            if key in seen:
                fail(path, number, "%s already given on line %d" % (key, seen[key]))
            seen[key] = number
            entries.append((key, value, section == "generic"))
    return entries


def main():
    if len(sys.argv) != 3:
        sys.stderr.write("usage: gen_config.py config_keys.tsv ConfigurationTable.cpp\n")
        sys.exit(2)
    source, target = sys.argv[1], sys.argv[2]
    entries = parse(source)
    lines = [
        "// Generated from engine/data/config_keys.tsv by engine/cmake/gen_config.py. Do not edit.",
        '#include "coreres/ConfigurationTable.h"',
        "",
        "namespace qx {",
        "namespace coreres {",
        "",
        "namespace {",
        "const ConfigurationEntry kEntries[] = {",
    ]
    for key, value, generic in entries:
        lines.append("    {%s, %s, %s}," % (literal(key), literal(value), "true" if generic else "false"))
    lines += [
        "};",
        "} // namespace",
        "",
        "std::size_t ConfigurationTable::size()",
        "{",
        "    return sizeof(kEntries) / sizeof(kEntries[0]);",
        "}",
        "",
        "const ConfigurationEntry& ConfigurationTable::entry(std::size_t index)",
        "{",
        "    return kEntries[index];",
        "}",
        "",
        "} // namespace coreres",
        "} // namespace qx",
        "",
    ]
    text = "\n".join(lines)
    try:
        with open(target, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(target, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
r"""Compiles the message catalogue (engine/data/messages.tsv) into C++ tables.

    gen_messages.py <messages.tsv> <output folder>

writes MessageCatalogueData.h and MessageCatalogueData.cpp into the output
folder. Any fault in the data file stops the build with "file:line: reason";
nothing is written then, so a broken catalogue never reaches the library.

Format of messages.tsv (UTF-8, lines end in a line feed only):
  * The first line is the header: "key", then the 19 language codes, tab
    separated, in the fixed order of LANGUAGES below.
  * Then one line per row, in catalogue order: the key (ASCII letters, digits,
    "_" and "."), then one text per language, tab separated: 20 fields.
  * The English text is never empty. An empty text in another language means
    "not translated yet": the English text is used for it.
  * Texts are written literally, blanks at either end included, except these
    escapes:
        \\   a backslash
        \t   a tab
        \n   a line feed
        \r   a carriage return (line breaks in texts are \r\n)
        \uXXXX  the character U+XXXX (four hex digits), for characters that
             would be invisible if written literally, such as the no-break
             space \u00A0.
    Control characters and invisible blanks (no-break space, zero-width and
    other special spaces, byte order mark) must be written with an escape; a
    literal one is refused, so that what one reads in an editor is the text.

Only the English texts are stored in full. Each other language stores the
rows it actually translates, so untranslated languages cost nothing.
"""

import os
import re
import sys
import tempfile

LANGUAGES = [
    "en_US", "ar_AR", "cs_CS", "da_DK", "de_DE", "es_ES", "fr_FR", "it_IT", "ja_JP", "ko_KR",
    "nl_NL", "no_NO", "pl_PL", "pt_PT", "ru_RU", "sv_SV", "tr_TR", "zh_CN", "zh_TW",
]
HEADER = ["key"] + LANGUAGES
KEY_RE = re.compile(r"^[A-Za-z0-9_.]+$")


class CatalogueError(Exception):
    pass


def is_invisible(code):
    """Characters that must be escaped in the data file to stay readable."""
    return (code < 0x20 or 0x7F <= code <= 0xA0 or 0x2000 <= code <= 0x200F
            or 0x2028 <= code <= 0x202F or 0x205F <= code <= 0x206F or code == 0xFEFF)


def unescape(field, where):
    out = []
    i = 0
    n = len(field)
    while i < n:
        c = field[i]
        if c != "\\":
            if is_invisible(ord(c)):
                raise CatalogueError("%s: invisible character U+%04X written literally; use \\u%04X"
                                     % (where, ord(c), ord(c)))
            out.append(c)
            i += 1
            continue
        if i + 1 >= n:
            raise CatalogueError("%s: backslash at the end of the text" % where)
        e = field[i + 1]
        if e == "\\":
            out.append("\\")
        elif e == "t":
            out.append("\t")
        elif e == "n":
            out.append("\n")
        elif e == "r":
            out.append("\r")
        elif e == "u":
            digits = field[i + 2:i + 6]
            if not re.fullmatch(r"[0-9A-Fa-f]{4}", digits):
                raise CatalogueError("%s: \\u needs four hex digits" % where)
            code = int(digits, 16)
            if code == 0 or 0xD800 <= code <= 0xDFFF:
                raise CatalogueError("%s: \\u%s is not a character a text can hold" % (where, digits))
            out.append(chr(code))
            i += 6
            continue
        else:
            raise CatalogueError("%s: unknown escape \\%s" % (where, e))
        i += 2
    return "".join(out)


def read_catalogue(path):
    """Returns (keys, texts) where texts[row][lang] is the text or None."""
    with open(path, "rb") as f:
        raw = f.read()
    faults = []
    lines = raw.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    if not lines:
        raise CatalogueError("%s:1: the file is empty" % path)
    keys, texts, seen = [], [], {}
    for number, line in enumerate(lines, start=1):
        where = "%s:%d" % (path, number)
        try:
            text = line.decode("utf-8")
        except UnicodeDecodeError as e:
            faults.append("%s: not valid UTF-8 (byte %d)" % (where, e.start + 1))
            continue
        fields = text.split("\t")
        if number == 1:
            if fields != HEADER:
                faults.append("%s: the header must be the tab-separated line: %s" % (where, " ".join(HEADER)))
            continue
        if len(fields) != len(HEADER):
            faults.append("%s: %d fields, expected %d" % (where, len(fields), len(HEADER)))
            continue
        key = fields[0]
        if not KEY_RE.match(key):
            faults.append("%s: key %r must be ASCII letters, digits, '_' or '.'" % (where, key))
            continue
        if key in seen:
            faults.append("%s: key %s already on line %d" % (where, key, seen[key]))
            continue
        seen[key] = number
        row = []
        try:
            for lang, field in zip(LANGUAGES, fields[1:]):
                row.append(unescape(field, "%s: %s %s" % (where, key, lang)) if field else None)
        except CatalogueError as e:
            faults.append(str(e))
            continue
        if row[0] is None:
            faults.append("%s: key %s has no English text" % (where, key))
            continue
        keys.append(key)
        texts.append(row)
    if faults:
        raise CatalogueError("\n".join(faults))
    return keys, texts


def cxx_literal(text):
    """A wide string literal holding exactly text, in plain ASCII source."""
    out = ['L"']
    for c in text:
        code = ord(c)
        if c == "\\":
            out.append("\\\\")
        elif c == '"':
            out.append('\\"')
        elif c == "?":
            out.append("\\?")  # never part of a trigraph
        elif c == "\t":
            out.append("\\t")
        elif c == "\r":
            out.append("\\r")
        elif c == "\n":
            out.append("\\n\"\n    L\"")  # one source line per text line
        elif code < 0x20 or code == 0x7F:
            out.append("\\%03o" % code)
        elif code < 0x7F:
            out.append(c)
        elif code <= 0xFFFF:
            out.append("\\u%04X" % code)
        else:
            out.append("\\U%08X" % code)
    out.append('"')
    return "".join(out)


HEADER_TEXT = """\
// Generated from engine/data/messages.tsv by engine/cmake/gen_messages.py. Do not edit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qx {
namespace translator {
namespace catalogue {

// A row that a language translates; the rows of a language are sorted by row.
struct Override {
    std::uint32_t row;
    const wchar_t* text;
};

struct LanguageTable {
    const wchar_t* code;
    const Override* overrides;
    std::size_t overrideCount;
};

extern const std::size_t rowCount;
extern const wchar_t* const keys[];
extern const wchar_t* const english[];
// Every language except English, in the order of the data file's columns.
extern const std::size_t languageCount;
extern const LanguageTable languages[];

} // namespace catalogue
} // namespace translator
} // namespace qx
"""


def render_source(keys, texts):
    out = ["// Generated from engine/data/messages.tsv by engine/cmake/gen_messages.py. Do not edit.",
           '#include "MessageCatalogueData.h"', "",
           "namespace qx {", "namespace translator {", "namespace catalogue {", "",
           "const std::size_t rowCount = %d;" % len(keys), "",
           "const wchar_t* const keys[] = {"]
    out += ["    %s," % cxx_literal(k) for k in keys]
    out += ["};", "", "const wchar_t* const english[] = {"]
    for k, row in zip(keys, texts):
        out.append("    // %s" % k)
        out.append("    %s," % cxx_literal(row[0]))
    out += ["};", ""]
    tables = []
    for li, lang in enumerate(LANGUAGES[1:], start=1):
        rows = [(r, row[li]) for r, row in enumerate(texts) if row[li] is not None]
        name = "overrides_" + lang
        if rows:
            out.append("const Override %s[] = {" % name)
            out += ["    {%d, %s}, // %s" % (r, cxx_literal(t), keys[r]) for r, t in rows]
            out += ["};", ""]
            tables.append('    {L"%s", %s, %d},' % (lang, name, len(rows)))
        else:
            tables.append('    {L"%s", nullptr, 0},' % lang)
    out.append("const std::size_t languageCount = %d;" % (len(LANGUAGES) - 1))
    out.append("const LanguageTable languages[] = {")
    out += tables
    out += ["};", "", "} // namespace catalogue", "} // namespace translator", "} // namespace qx", ""]
    return "\n".join(out)


def write_if_changed(path, content):
    try:
        with open(path, "r", encoding="ascii") as f:
            if f.read() == content:
                return
    except (OSError, UnicodeDecodeError):
        pass
    folder = os.path.dirname(path)
    fd, tmp = tempfile.mkstemp(dir=folder, prefix=".tmp-", suffix=os.path.basename(path))
    try:
        with os.fdopen(fd, "w", encoding="ascii", newline="\n") as f:
            f.write(content)
        umask = os.umask(0)
        os.umask(umask)
        os.chmod(tmp, 0o666 & ~umask)
        os.replace(tmp, path)
    except BaseException:
        os.unlink(tmp)
        raise


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: gen_messages.py <messages.tsv> <output folder>\n")
        return 2
    source, folder = argv[1], argv[2]
    try:
        keys, texts = read_catalogue(source)
    except CatalogueError as e:
        sys.stderr.write("error: message catalogue is invalid:\n%s\n" % e)
        return 1
    except OSError as e:
        sys.stderr.write("error: cannot read %s: %s\n" % (source, e.strerror))
        return 1
    os.makedirs(folder, exist_ok=True)
    write_if_changed(os.path.join(folder, "MessageCatalogueData.h"), HEADER_TEXT)
    write_if_changed(os.path.join(folder, "MessageCatalogueData.cpp"), render_source(keys, texts))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Prints, for every code point of the Basic Multilingual Plane in order, what
expat takes it for in an element name: "3" to start a name and stand in one,
"2" to stand in one after the first character only, "0" neither (the
surrogates, which are no characters, are "0"). Expat reads names with the
name characters of XML 1.0's fourth edition. The colon, which expat takes
as it reads without namespaces, is "0": an element name of ours has no
prefix."""
import sys
import xml.parsers.expat as expat


def reads(document):
    parser = expat.ParserCreate("UTF-8")
    try:
        parser.Parse(document.encode("utf-8"), True)
        return True
    except expat.ExpatError:
        return False


def kind(code):
    if 0xD800 <= code <= 0xDFFF or code == ord(":"):
        return "0"
    c = chr(code)
    starts = reads(f"<{c}/>")
    follows = reads(f"<a{c}b/>")
    return "3" if starts and follows else "2" if follows else "1" if starts else "0"


sys.stdout.write("".join(kind(code) for code in range(0x10000)))

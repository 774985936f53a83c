#!/usr/bin/env python3
"""Converts every example, every end-to-end template and the 100-page bench
report with two paginor binaries and checks that the packages are the same,
entry by entry and byte by byte, once what differs from run to run is masked:
the DocID, UUIDs and creation or modification dates.

Usage: scripts/same-packages.py BEFORE_BINARY AFTER_BINARY [--keep DIR]

Exit status 0 when every package is the same, 1 when one differs (each
difference is listed), 2 when a conversion fails with one binary and not the
other. --keep leaves both sets of packages in DIR/before and DIR/after.
"""
import argparse
import difflib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CONFIG = os.path.join(TOP, "config", "config.json")

# What changes from one run to the next, whatever the binary.
MASKS = [
    (re.compile(rb"<ofd:DocID>[^<]*</ofd:DocID>"), b"<ofd:DocID>masked</ofd:DocID>"),
    (re.compile(rb'(CreationDate|ModDate)="[^"]*"'), rb'\1="masked"'),
    (re.compile(rb"<ofd:(CreationDate|ModDate)>[^<]*</ofd:\1>"), rb"<ofd:\1>masked</ofd:\1>"),
    (re.compile(rb"[0-9a-fA-F]{8}-?[0-9a-fA-F]{4}-?[0-9a-fA-F]{4}-?[0-9a-fA-F]{4}-?[0-9a-fA-F]{12}"),
     b"uuid-masked"),
]


def report_data(path, pages):
    """The bench report's data: about 26 paragraphs fill a page."""
    pieces = ["本年度营业收入较上年同期增长百分之十二，", "net revenue grew in every region, ",
              "主要得益于新产品线的推出和渠道的拓展。",
              "operating costs stayed within the budget approved by the board. ",
              "公司将继续加大研发投入，提升核心竞争力，", "see the notes to the accounts for details. "]
    paragraphs = []
    for index in range(pages * 26):
        text = "第%d段 " % (index + 1)
        for k in range(1 + (index * 5 % 3)):
            text += pieces[(index + k) % 6]
        paragraphs.append(text)
    with open(path, "w", encoding="utf-8") as out:
        json.dump({"title": "年度经营报告 Annual report", "paragraphs": paragraphs}, out,
                  ensure_ascii=False)


def inputs(scratch):
    """(name, template, data) of every conversion compared."""
    found = []
    for folder in ("examples", "tests/e2e/templates", "docs/examples"):
        root = os.path.join(TOP, folder)
        if not os.path.isdir(root):
            continue
        for dirpath, _, files in sorted(os.walk(root)):
            for name in sorted(files):
                if not name.endswith(".html"):
                    continue
                template = os.path.join(dirpath, name)
                data = template[:-5] + ".json"
                if not os.path.exists(data):
                    continue  # an included part, not a document
                label = os.path.relpath(template, TOP)
                found.append((label, template, data))
    data = os.path.join(scratch, "report-100.json")
    report_data(data, 100)
    found.append(("bench report, 100 pages", os.path.join(TOP, "bench/templates/paragraphs.html"), data))
    return found


def convert(binary, template, data, output):
    log = output + ".log"
    run = subprocess.run([binary, "-t", template, "-d", data, "-o", output, "-l", log, "-c", CONFIG],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
    return run.returncode


def masked_entries(path):
    entries = {}
    with zipfile.ZipFile(path) as archive:
        for info in archive.infolist():
            data = archive.read(info.filename)
            for pattern, replacement in MASKS:
                data = pattern.sub(replacement, data)
            entries[info.filename] = data
    return entries


def compare(before, after):
    """The differences between two packages, as lines to print."""
    one, two = masked_entries(before), masked_entries(after)
    lines = []
    if list(one) != list(two):
        lines.append("  entries differ: %s" % sorted(set(one) ^ set(two)) if set(one) != set(two)
                     else "  the entries are in another order")
    for name in one:
        if name in two and one[name] != two[name]:
            lines.append("  %s differs" % name)
            try:
                diff = difflib.unified_diff(one[name].decode().splitlines(), two[name].decode().splitlines(),
                                            "before", "after", n=0, lineterm="")
                lines.extend("    " + line for line in list(diff)[:12])
            except UnicodeDecodeError:
                pass
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--keep", help="leave the packages in this folder")
    args = parser.parse_args()
    scratch = args.keep or tempfile.mkdtemp(prefix="same-packages-")
    for side in ("before", "after"):
        os.makedirs(os.path.join(scratch, side), exist_ok=True)
    status = 0
    try:
        for index, (label, template, data) in enumerate(inputs(scratch)):
            outputs = [os.path.join(scratch, side, "%02d.ofd" % index) for side in ("before", "after")]
            codes = [convert(binary, template, data, output)
                     for binary, output in zip((args.before, args.after), outputs)]
            if codes[0] != codes[1]:
                print("%s: exit status %d before, %d after" % (label, codes[0], codes[1]))
                status = 2
            elif codes[0] != 0:
                print("%s: fails with both (status %d)" % (label, codes[0]))
            else:
                differences = compare(*outputs)
                print("%s: %s" % (label, "differs" if differences else "same"))
                for line in differences:
                    print(line)
                if differences and status == 0:
                    status = 1
    finally:
        if not args.keep:
            shutil.rmtree(scratch, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())

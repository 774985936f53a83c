#!/usr/bin/env python3
"""Reads every XML part of an OFD package with expat, the parser of Python's
xml.etree and of many other tools, and prints "entry: message" for each part
it refuses; nothing when it reads them all. One process reads the whole
package, so that checking every package of a suite stays quick."""
import sys
import xml.etree.ElementTree as ElementTree
import zipfile


def main():
    with zipfile.ZipFile(sys.argv[1]) as package:
        for name in sorted(package.namelist()):
            if not name.endswith(".xml"):
                continue
            try:
                ElementTree.fromstring(package.read(name))
            except ElementTree.ParseError as error:
                print(f"{name}: {error}")


if __name__ == "__main__":
    main()

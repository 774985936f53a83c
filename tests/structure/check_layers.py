#!/usr/bin/env python3
"""Checks that the folders of the code use only the layers below them.

    check_layers.py SOURCE_DIR

The layers are the table PAGINOR_LAYERS in cmake/Layers.cmake: each line is a
folder and the folders its code may include ("lib" stands for the libraries
of lib/). Fails, naming each fault, when
- the table lets a folder use one that is not below it (listed before it);
- a source file of ours lies in no folder of the table;
- a file includes a header of a folder its own folder may not use (the
  libraries of lib/ may include only each other);
- a folder's CMakeLists.txt does not make its library with paginor_layer, or
  links one of our libraries that the table does not let it use.
"""
import os
import re
import sys

SOURCE_SUFFIXES = ('.h', '.hpp', '.c', '.cpp')
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.MULTILINE)
LAYER_LINE = re.compile(r'"([\w/]+):((?:\s+[\w/]+)+)\s*"')


def read_layers(top):
    """The table as (folder, [folders it may use]) pairs, lowest first."""
    with open(os.path.join(top, 'cmake', 'Layers.cmake'), encoding='utf-8') as f:
        text = f.read()
    table = re.search(r'set\(PAGINOR_LAYERS(.*?)\)', text, re.DOTALL)
    if table is None:
        return []
    return [(m.group(1), m.group(2).split()) for m in LAYER_LINE.finditer(table.group(1))]


def layer_of(path, folders):
    """The folder of the table that holds path (relative to the top), or None."""
    best = None
    for folder in folders:
        if (path == folder or path.startswith(folder + '/')) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def source_files(top, folder):
    for root, dirs, files in os.walk(os.path.join(top, folder)):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(root, name), top)


def target_of(folder):
    return 'paginor_' + folder.replace('/', '_')


def check(top):
    """Every fault found, one line each."""
    faults = []
    layers = read_layers(top)
    if not layers:
        return ['cmake/Layers.cmake: no PAGINOR_LAYERS table']
    folders = [folder for folder, _ in layers]
    allowed = {folder: set(uses) for folder, uses in layers}
    lib_names = sorted(d for d in os.listdir(os.path.join(top, 'lib'))
                       if os.path.isdir(os.path.join(top, 'lib', d)))

    for index, (folder, uses) in enumerate(layers):
        for used in uses:
            if used != 'lib' and used not in folders[:index]:
                faults.append(f'cmake/Layers.cmake: {folder} uses {used}, which is not below it')

    # Our folders are the top-level ones that hold a layer.
    ours = sorted({folder.split('/')[0] for folder in folders})

    def include_layer(including, name):
        """The layer (or "lib") of an include; "" for a path of ours in no layer;
        None for a header not of ours."""
        beside = os.path.normpath(os.path.join(os.path.dirname(including), name))
        if os.path.isfile(os.path.join(top, beside)):
            path = beside
        else:
            path = os.path.normpath(name)
        first = path.split('/')[0]
        if first == 'lib' or first in lib_names:
            return 'lib'
        if first in ours:
            return layer_of(path, folders) or ''
        return None

    for top_folder in ours:
        for path in source_files(top, top_folder):
            folder = layer_of(path, folders)
            if folder is None:
                faults.append(f'{path}: lies in no folder of cmake/Layers.cmake')
                continue
            with open(os.path.join(top, path), encoding='utf-8', errors='replace') as f:
                text = f.read()
            for match in INCLUDE.finditer(text):
                used = include_layer(path, match.group(1))
                if used is None or used == folder or used in allowed[folder]:
                    continue
                line = text.count('\n', 0, match.start()) + 1
                where = f'of {used}' if used else 'in no layer'
                faults.append(f'{path}:{line}: {folder} includes "{match.group(1)}" {where}, '
                              f'which it may not use')

    for path in source_files(top, 'lib'):
        with open(os.path.join(top, path), encoding='utf-8', errors='replace') as f:
            text = f.read()
        for match in INCLUDE.finditer(text):
            used = include_layer(path, match.group(1))
            if used is not None and used != 'lib':
                line = text.count('\n', 0, match.start()) + 1
                faults.append(f'{path}:{line}: lib/ includes "{match.group(1)}" of {used}')

    targets = {target_of(folder): folder for folder in folders}
    for folder, uses in layers:
        cmake = os.path.join(folder, 'CMakeLists.txt')
        try:
            with open(os.path.join(top, cmake), encoding='utf-8') as f:
                text = f.read()
        except FileNotFoundError:
            faults.append(f'{cmake}: missing')
            continue
        if not re.search(r'paginor_layer\(\s*' + re.escape(folder) + r'\b', text):
            faults.append(f'{cmake}: does not make its library with paginor_layer({folder} ...)')
        for call in re.finditer(r'target_link_libraries\(([^)]*)\)', text):
            for word in re.findall(r'\bpaginor_\w+', call.group(1)):
                linked = targets.get(word)
                if linked is not None and linked != folder and linked not in uses:
                    faults.append(f'{cmake}: links {word} of {linked}, which {folder} may not use')
    return faults


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    faults = check(sys.argv[1])
    for fault in faults:
        print(fault)
    if faults:
        print(f'{len(faults)} faults in the layering (cmake/Layers.cmake)')
        return 1
    print('every include and every link runs down the layers')
    return 0


if __name__ == '__main__':
    sys.exit(main())

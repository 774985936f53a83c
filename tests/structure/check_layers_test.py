#!/usr/bin/env python3
"""The layering check on small trees made for it: it passes a tree whose
includes and links run down, and names each fault of one that does not."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

LAYERS = '''set(PAGINOR_LAYERS
  "base: lib"
  "ofd/model: base lib"
  "ofd/parts: ofd/model base lib"
  "run: ofd/parts ofd/model base lib")
'''


class Tree:
    def __init__(self, directory):
        self.top = directory
        self.write('cmake/Layers.cmake', LAYERS)
        self.write('lib/util/util.h', '#pragma once\n')
        self.write('lib/other/other.h', '#include "util/util.h"\n')
        for folder in ('base', 'ofd/model', 'ofd/parts', 'run'):
            self.write(f'{folder}/CMakeLists.txt', f'paginor_layer({folder} SOURCES a.cpp)\n')
        self.write('base/log.h', '#include "util/util.h"\n#include <vector>\n')
        self.write('ofd/model/doc.h', '#include "base/log.h"\n#include "doc_part.h"\n')
        self.write('ofd/model/doc_part.h', '#include "zip.h"\n')
        self.write('ofd/parts/writer.cpp', '#include "ofd/model/doc.h"\n')
        self.write('run/job.cpp', '#include "ofd/parts/writer.h"\n#include "base/log.h"\n')

    def write(self, path, text):
        full = os.path.join(self.top, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w', encoding='utf-8') as f:
            f.write(text)


class CheckLayers(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.tree = Tree(self.directory.name)

    def tearDown(self):
        self.directory.cleanup()

    def faults(self):
        return check_layers.check(self.tree.top)

    def test_a_tree_that_runs_down_passes(self):
        self.assertEqual(self.faults(), [])

    def test_an_include_of_a_higher_folder_is_named(self):
        self.tree.write('ofd/model/doc.cpp', '#include "base/log.h"\n\n#include "ofd/parts/writer.h"\n')
        self.assertEqual(self.faults(), [
            'ofd/model/doc.cpp:3: ofd/model includes "ofd/parts/writer.h" of ofd/parts, '
            'which it may not use'])

    def test_a_folder_not_in_the_table_is_named_not_skipped(self):
        self.tree.write('ofd/loose.cpp', '#include "run/job.h"\n')
        self.tree.write('base/x.cpp', '#include "ofd/loose.h"\n')
        self.assertEqual(self.faults(), [
            'base/x.cpp:1: base includes "ofd/loose.h" in no layer, which it may not use',
            'ofd/loose.cpp: lies in no folder of cmake/Layers.cmake'])

    def test_a_library_of_lib_may_not_include_ours(self):
        self.tree.write('lib/util/util.cpp', '#include "util.h"\n#include "base/log.h"\n')
        self.assertEqual(self.faults(), ['lib/util/util.cpp:2: lib/ includes "base/log.h" of base'])

    def test_a_link_upward_is_named(self):
        self.tree.write('ofd/model/CMakeLists.txt',
                        'paginor_layer(ofd/model SOURCES a.cpp)\n'
                        'target_link_libraries(paginor_ofd_model PUBLIC paginor_base paginor_run)\n')
        self.assertEqual(self.faults(), [
            'ofd/model/CMakeLists.txt: links paginor_run of run, which ofd/model may not use'])

    def test_a_folder_without_its_layer_library_is_named(self):
        self.tree.write('run/CMakeLists.txt', 'add_library(paginor_run STATIC a.cpp)\n')
        self.assertEqual(self.faults(), [
            'run/CMakeLists.txt: does not make its library with paginor_layer(run ...)'])

    def test_a_table_that_lets_a_folder_use_a_higher_one_is_named(self):
        self.tree.write('cmake/Layers.cmake', LAYERS.replace('"base: lib"', '"base: run lib"'))
        self.assertEqual(self.faults(), ['cmake/Layers.cmake: base uses run, which is not below it'])


if __name__ == '__main__':
    unittest.main()

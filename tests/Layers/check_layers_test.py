"""The layer check on copies of the checkout, each with one include planted."""

import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

CHECKOUT = pathlib.Path(__file__).resolve().parents[2]
MODULES = ["Platform", "QuillaryCore", "HollowfenCore", "TidewaterAudio"]


def copy_checkout(target):
    (target / "scripts").mkdir()
    shutil.copy(CHECKOUT / "scripts" / "check-layers.py", target / "scripts")
    shutil.copy(CHECKOUT / "ARCHITECTURE.md", target)
    for module in MODULES:
        if (CHECKOUT / module).is_dir():
            shutil.copytree(CHECKOUT / module, target / module,
                            ignore=shutil.ignore_patterns("*.txt", "*.md", "*.py", "*.json"))


def run_check(root):
    return subprocess.run([sys.executable, str(root / "scripts" / "check-layers.py"), str(root)],
                          capture_output=True, text=True)


def append_line(path, line):
    with open(path, "a", encoding="utf-8") as source:
        source.write(line + "\n")


def allow_upward(root, source, target):
    """Writes one entry into the copied script's list of allowed upward includes."""
    script = root / "scripts" / "check-layers.py"
    text = script.read_text(encoding="utf-8")
    empty = "ALLOWED_UPWARD = set()\n"
    assert empty in text, "the script's list of allowed upward includes is no longer empty"
    script.write_text(text.replace(empty, f"ALLOWED_UPWARD = {{({source!r}, {target!r})}}\n"), encoding="utf-8")


class LayerCheckTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = pathlib.Path(self.folder.name)
        copy_checkout(self.root)

    def tearDown(self):
        self.folder.cleanup()

    def test_the_checkout_as_it_is_passes(self):
        result = run_check(self.root)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_each_planted_include_fails_and_names_its_file(self):
        cases = [
            ("an upward include between core folders", "QuillaryCore/Text/StringPieces.cpp",
             '#include "QuillaryCore/Pipeline/Pipeline.hpp"', "higher layer Pipeline"),
            ("a record reaching into the database", "QuillaryCore/Models/Episode.cpp",
             '#include "QuillaryCore/State/StateStore.hpp"', "higher layer State"),
            ("a record reading a link grammar", "QuillaryCore/Models/Show.cpp",
             '#include "QuillaryCore/YouTube/YouTubeURL.hpp"', "higher layer YouTube"),
            ("the platform reaching into the core", "Platform/SQLite/Connection.cpp",
             '#include "QuillaryCore/Models/Episode.hpp"', "module Platform may not include QuillaryCore"),
            ("a speech package reaching into the core", "TidewaterAudio/DiarizationModelNames.cpp",
             '#include "QuillaryCore/Diagnostics/Log.hpp"', "module TidewaterAudio may not include QuillaryCore"),
        ]
        for name, file, include, message in cases:
            with self.subTest(name):
                target = self.root / file
                original = target.read_text(encoding="utf-8")
                append_line(target, include)
                result = run_check(self.root)
                target.write_text(original, encoding="utf-8")
                self.assertEqual(result.returncode, 1, name)
                self.assertIn(message, result.stderr)
                self.assertIn(target.relative_to(self.root).as_posix(), result.stderr)

    def test_a_downward_include_passes(self):
        append_line(self.root / "QuillaryCore/Pipeline/Pipeline.cpp", '#include "QuillaryCore/Text/StringPieces.hpp"')
        result = run_check(self.root)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_a_folder_missing_from_the_layers_fails(self):
        (self.root / "QuillaryCore/Elsewhere").mkdir()
        (self.root / "QuillaryCore/Elsewhere/Thing.hpp").write_text("#pragma once\n", encoding="utf-8")
        result = run_check(self.root)
        self.assertEqual(result.returncode, 1)
        self.assertIn("folder Elsewhere has no place", result.stderr)

    def test_an_allowed_upward_include_passes_while_it_occurs(self):
        allow_upward(self.root, "QuillaryCore/Text/StringPieces.cpp", "QuillaryCore/Pipeline/Pipeline.hpp")
        append_line(self.root / "QuillaryCore/Text/StringPieces.cpp", '#include "QuillaryCore/Pipeline/Pipeline.hpp"')
        result = run_check(self.root)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_an_allowed_upward_include_that_went_away_fails(self):
        allow_upward(self.root, "QuillaryCore/Text/StringPieces.cpp", "QuillaryCore/Pipeline/Pipeline.hpp")
        result = run_check(self.root)
        self.assertEqual(result.returncode, 1)
        self.assertIn("no longer occurs", result.stderr)
        self.assertIn("QuillaryCore/Text/StringPieces.cpp", result.stderr)

    def test_an_architecture_without_the_layer_list_is_an_error(self):
        architecture = self.root / "ARCHITECTURE.md"
        architecture.write_text(architecture.read_text(encoding="utf-8").replace("## Layers of QuillaryCore",
                                                                                 "## Folders"), encoding="utf-8")
        result = run_check(self.root)
        self.assertEqual(result.returncode, 2)
        self.assertIn("Layers of QuillaryCore", result.stderr)


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""Fails when an #include breaks the layering that ARCHITECTURE.md writes down.

Two rules are read from ARCHITECTURE.md, so the map and the check cannot
drift apart:
- "Allowed dependencies": which module may include which other module.
- "Layers of QuillaryCore": the core's folders bottom to top; a file may
  include its own folder and the folders below it, never one above.

Usage: check-layers.py [checkout]   (default: the checkout holding this script)
"""

import pathlib
import re
import sys

# Includes that may still point upward, each a pair (including file, included
# file) with a comment giving the reason it stays for now. None are left; keep
# it that way. An entry that no longer occurs is an error too, so the list
# only shrinks.
ALLOWED_UPWARD = set()

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_SUFFIXES = {".hpp", ".cpp", ".h", ".cc"}


class RuleError(Exception):
    pass


def section(text, title):
    match = re.search(r"^## " + re.escape(title) + r"\b.*?$(.*?)(?=^## |\Z)", text, re.M | re.S)
    if not match:
        raise RuleError(f'ARCHITECTURE.md has no section "## {title}"')
    return match.group(1)


def core_layers(architecture):
    """Folder name -> rank, 0 at the bottom: the first word of each line of the fenced block."""
    block = re.search(r"```\n(.*?)```", section(architecture, "Layers of QuillaryCore"), re.S)
    if not block:
        raise RuleError('"## Layers of QuillaryCore" has no fenced list of folders')
    ranks = {}
    lines = [line.split() for line in block.group(1).splitlines() if line.strip()]
    for rank, fields in enumerate(lines):
        ranks[fields[0].rstrip("/")] = rank
    return ranks


def module_rules(architecture):
    """Module -> the modules it may include, from "Allowed dependencies"."""
    block = re.search(r"```\n(.*?)```", section(architecture, "Allowed dependencies"), re.S)
    if not block:
        raise RuleError('"## Allowed dependencies" has no fenced list of modules')
    rules = {}
    for line in block.group(1).splitlines():
        if ":" not in line:
            continue
        module, allowed = line.split(":", 1)
        rules[module.strip()] = {name.strip() for name in allowed.split(",") if name.strip() and name.strip() != "-"}
    return rules


def includes(path):
    with open(path, encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1)


def sources(root, module):
    for path in sorted((root / module).rglob("*")):
        if path.suffix in SOURCE_SUFFIXES and path.is_file():
            yield path


def check_modules(root, rules):
    problems = []
    for module, allowed in rules.items():
        for path in sources(root, module):
            for number, target in includes(path):
                other = target.split("/", 1)[0]
                if other != module and other in rules and other not in allowed:
                    problems.append(f"{path.relative_to(root)}:{number}: module {module} may not include {other} "
                                    f"({target}); ARCHITECTURE.md allows {', '.join(sorted(allowed)) or 'nothing'}")
    return problems


def check_core(root, ranks):
    problems = []
    seen_allowed = set()
    core = root / "QuillaryCore"
    for path in sources(root, "QuillaryCore"):
        relative = path.relative_to(root).as_posix()
        parts = path.relative_to(core).parts
        if len(parts) < 2:
            continue  # the library's own top files may use every folder
        folder = parts[0]
        if folder not in ranks:
            problems.append(f"{relative}: folder {folder} has no place in the layers of ARCHITECTURE.md")
            continue
        for number, target in includes(path):
            target_parts = target.split("/")
            if target_parts[0] != "QuillaryCore" or len(target_parts) < 3:
                continue
            other = target_parts[1]
            if other == folder:
                continue
            if other not in ranks:
                problems.append(f"{relative}:{number}: includes {target}, whose folder has no layer in ARCHITECTURE.md")
            elif ranks[other] > ranks[folder]:
                if (relative, target) in ALLOWED_UPWARD:
                    seen_allowed.add((relative, target))
                    continue
                problems.append(f"{relative}:{number}: {folder} includes {target} from the higher layer {other}; "
                                f"move the included piece down or the including one up")
    for source, target in sorted(ALLOWED_UPWARD - seen_allowed):
        problems.append(f"{source}: allowed upward include of {target} no longer occurs; remove it from the list")
    return problems


def main(argv):
    root = pathlib.Path(argv[1]) if len(argv) > 1 else pathlib.Path(__file__).resolve().parent.parent
    try:
        architecture = (root / "ARCHITECTURE.md").read_text(encoding="utf-8")
        problems = check_modules(root, module_rules(architecture)) + check_core(root, core_layers(architecture))
    except (OSError, RuleError) as error:
        print(f"check-layers: {error}", file=sys.stderr)
        return 2
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print(f"check-layers: {len(problems)} include(s) break the layering of ARCHITECTURE.md", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

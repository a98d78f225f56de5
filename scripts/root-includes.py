#!/usr/bin/env python3
"""Roots every include of the program's own headers at src/.

Why: with each library offering its own folder as include path, `#include "SqlStatement.h"` does not show
which layer a file reaches into, and any library can include any other library's header by its bare
name. After this step a file names the folder of every header it includes ("store/SqlStatement.h",
"controls/sheet/SheetCells.h"), the libraries offer no folder of their own, and one include root (the
interface target nivaro_src_root, the folder src/) is linked by every library: a bare name of a header in
another folder no longer compiles.

What it changes (tracked files only; run it on a clean work tree and review `git diff`):
- In every .cpp and .h below src/, app/, tests/ and bench/: `#include "X.h"` becomes the path of X.h
  below src/ when X.h is a header below src/. The header is found as the compiler finds it: first beside
  the including file, then by its name among the headers below src/ ("sheet/SheetCells.h" is found as
  src/controls/sheet/SheetCells.h). A name that fits several headers below src/ is reported and left.
  Includes that are already rooted stay as they are.
- Headers of app/, bench/ and tests/ (tests/support, the shared test farms in tests/exchange) are not
  libraries of the program: their includes stay bare, found beside the file or through the include
  folders their CMake targets give.
- A run of consecutive include lines in which a line changed is sorted again as clang-format sorts it
  (case-sensitive, the file's main header stays in its own group).
- In every CMakeLists.txt below src/: `target_include_directories(<lib> PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})`
  becomes `target_link_libraries(<lib> PUBLIC nivaro_src_root)` (other folders of the same call, such as
  a PRIVATE system folder, are kept), and src/CMakeLists.txt defines nivaro_src_root.

Running it again changes nothing.

Usage (from anywhere inside the repository):
    scripts/root-includes.py            # rewrite the files
    scripts/root-includes.py --dry-run  # only list what would change
    scripts/root-includes.py --check    # exit 1 when something would change (for a CI check)
Afterwards: configure and build from scratch (`rm -rf build && scripts/build.sh`) and run the tests.
"""

import argparse
import os
import re
import subprocess
import sys
from collections import defaultdict

FOLDERS = ("src/", "app/", "tests/", "bench/")
INCLUDE = re.compile(r'^(\s*#\s*include\s+)"([^"]+)"(.*)$')
CMAKE_INCLUDE_DIR = re.compile(r"^(\s*)target_include_directories\(\s*([\w-]+)\s+PUBLIC\s+\$\{CMAKE_CURRENT_SOURCE_DIR\}(.*)\)\s*$")
ROOT_TARGET = "nivaro_src_root"
ROOT_DEFINITION = f"""# Every header of the program is included by its path below src/ ("store/SqlStatement.h"): the libraries
# link this one include root instead of offering their own folders, so that a bare name of a header in
# another folder does not compile.
add_library({ROOT_TARGET} INTERFACE)
target_include_directories({ROOT_TARGET} INTERFACE ${{CMAKE_CURRENT_SOURCE_DIR}})
"""


def repository_root():
    here = os.path.dirname(os.path.abspath(__file__))
    return subprocess.check_output(["git", "rev-parse", "--show-toplevel"], cwd=here, text=True).strip()


def tracked_files(root):
    out = subprocess.check_output(["git", "ls-files", "-z"], cwd=root, text=True)
    return [f for f in out.split("\0") if f]


class Headers:
    """The headers below src/, found by path, by name and by the end of their path."""

    def __init__(self, files):
        self.paths = {f for f in files if f.startswith("src/") and f.endswith(".h")}
        self.by_name = defaultdict(list)
        for path in self.paths:
            self.by_name[os.path.basename(path)].append(path)

    def resolve(self, including_file, name):
        """The header below src/ that the include names: (path below src/, None), (None, candidates) when
        the name fits several headers, (None, None) when it names no header below src/."""
        beside = os.path.normpath(os.path.join(os.path.dirname(including_file), name))
        if beside in self.paths:
            return beside[len("src/"):], None
        if os.path.isfile(beside):
            return None, None  # a header of app/, tests/ or bench/ beside the file
        if "src/" + name in self.paths:
            return name, None  # already rooted
        candidates = sorted(p for p in self.by_name.get(os.path.basename(name), []) if p.endswith("/" + name))
        if len(candidates) == 1:
            return candidates[0][len("src/"):], None
        if len(candidates) > 1:
            return None, candidates
        return None, None


def sort_key(line):
    # clang-format (SortIncludes: CaseSensitive) orders by the included name, byte by byte.
    return INCLUDE.match(line).group(2)


def is_main_include(path, line):
    stem = os.path.splitext(os.path.basename(path))[0]
    name = INCLUDE.match(line).group(2)
    return os.path.splitext(os.path.basename(name))[0] == stem and path.endswith(".cpp")


def sort_changed_runs(path, lines, changed):
    """Sorts every run of consecutive quoted includes that holds a changed line."""
    result = list(lines)
    i = 0
    while i < len(result):
        if not INCLUDE.match(result[i]):
            i += 1
            continue
        j = i
        while j < len(result) and INCLUDE.match(result[j]):
            j += 1
        if any(k in changed for k in range(i, j)):
            run = result[i:j]
            main = [line for line in run if is_main_include(path, line)][:1]
            rest = sorted((line for line in run if line not in main), key=sort_key)
            result[i:j] = main + rest
        i = j
    return result


def root_includes(root, path, headers, ambiguous):
    full = os.path.join(root, path)
    with open(full, encoding="utf-8", newline="") as f:
        text = f.read()
    lines = text.split("\n")
    changed = set()
    for index, line in enumerate(lines):
        match = INCLUDE.match(line)
        if not match or not match.group(2).endswith(".h"):
            continue
        rooted, candidates = headers.resolve(path, match.group(2))
        if candidates:
            ambiguous.append(f"{path}:{index + 1}: \"{match.group(2)}\" fits {', '.join(candidates)}")
        if rooted and rooted != match.group(2):
            lines[index] = f'{match.group(1)}"{rooted}"{match.group(3)}'
            changed.add(index)
    if not changed:
        return None
    return "\n".join(sort_changed_runs(path, lines, changed))


def root_cmake(root, path):
    full = os.path.join(root, path)
    with open(full, encoding="utf-8") as f:
        text = f.read()
    out = []
    for line in text.split("\n"):
        match = CMAKE_INCLUDE_DIR.match(line)
        if not match:
            out.append(line)
            continue
        indent, target, rest = match.groups()
        if rest.strip():
            out.append(f"{indent}target_include_directories({target}{rest})")
        out.append(f"{indent}target_link_libraries({target} PUBLIC {ROOT_TARGET})")
    new = "\n".join(out)
    if path == "src/CMakeLists.txt" and f"add_library({ROOT_TARGET} INTERFACE)" not in new:
        new = ROOT_DEFINITION + "\n" + new
    return new if new != text else None


def main():
    parser = argparse.ArgumentParser(description="Roots the includes of the program's headers at src/.")
    mode = parser.add_mutually_exclusive_group()
    mode.add_argument("--dry-run", action="store_true", help="only list the files that would change")
    mode.add_argument("--check", action="store_true", help="exit 1 when a file would change")
    args = parser.parse_args()

    root = repository_root()
    files = tracked_files(root)
    headers = Headers(files)
    ambiguous = []
    changes = {}
    for path in files:
        if path.startswith(FOLDERS) and path.endswith((".cpp", ".h")):
            new = root_includes(root, path, headers, ambiguous)
            if new is not None:
                changes[path] = new
        elif path.startswith("src/") and os.path.basename(path) == "CMakeLists.txt":
            new = root_cmake(root, path)
            if new is not None:
                changes[path] = new

    for line in ambiguous:
        print(f"ambiguous, left as it is: {line}", file=sys.stderr)
    for path in sorted(changes):
        print(path)
    if args.check:
        return 1 if changes else 0
    if not args.dry_run:
        for path, text in changes.items():
            with open(os.path.join(root, path), "w", encoding="utf-8", newline="") as f:
                f.write(text)
    print(f"{len(changes)} files {'would change' if args.dry_run else 'changed'}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())

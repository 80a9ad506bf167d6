#!/usr/bin/env python3
"""Checks the include graph of the whole source tree against the libraries' links.

Each library folder (the folder of a qv_library call in its CMakeLists.txt) may include only its
own headers and those of the libraries it links, directly or through them; core/ keeps, besides,
its folders in one order. A module is X.h with X.cpp in one folder; no modules include each other
in a circle, but for the pairs listed in ALLOWED_CYCLES with their reason. `-v` prints the
libraries in link order and each core folder's modules in an order that respects the graph.
Exits 1 on a breach."""
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
SOURCE_FOLDERS = ["core", "surface", "renderer", "draw2d", "game", "level", "platform", "tools"]

# core/ is one library in folders by subject, lowest first; seams/ stands beside the layers and
# includes only the folders named for it.
CORE_ORDER = ["base", "containers", "runtime", "math", "streams", "text", "files", "resources"]
CORE_BESIDE = "seams"
CORE_BESIDE_INCLUDES = ["base", "containers", "runtime"]

# Module circles a design makes, with the reason; each is a set of modules.
ALLOWED_CYCLES = {
    frozenset(["renderer/Matrix", "renderer/RasterContext", "renderer/VertexArray"]):
        "the raster context holds the matrix stacks, the lookup tables and the vertex arrays, while the "
        "rotations and divisions read its tables and fetchWithContext its texture matrix",
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([\w/]+)\.h"', re.M)
LIBRARY = re.compile(r"qv_library\(\s*(\w+)([^)]*)\)", re.S)


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def cmake_lists():
    """(folder relative to the root, text without comments) of every CMakeLists.txt of the sources."""
    for top in SOURCE_FOLDERS:
        for folder, _, files in os.walk(os.path.join(ROOT, top)):
            if "CMakeLists.txt" in files:
                rel = os.path.relpath(folder, ROOT).replace(os.sep, "/")
                yield rel, re.sub(r"#.*", "", read(os.path.join(folder, "CMakeLists.txt")))


def libraries():
    """{library: (folder, [linked libraries])} from the qv_library calls."""
    found = {}
    for rel, text in cmake_lists():
        for name, args in LIBRARY.findall(text):
            words = args.split()
            deps = []
            if "DEPS" in words:
                for w in words[words.index("DEPS") + 1:]:
                    if w == "SOURCES":
                        break
                    deps.append(w)
            found[name] = (rel, deps)
    # A folder library that takes its dependencies from a variable (platform/wince) lists them
    # there: read every "list(APPEND" and "set(" of library names in that file.
    for name, (folder, deps) in found.items():
        if any(d.startswith("${") for d in deps):
            text = re.sub(r"#.*", "", read(os.path.join(ROOT, folder, "CMakeLists.txt")))
            words = re.findall(r"[\w:]+", " ".join(re.findall(r"set\([^)]*\)|foreach\([^)]*\)", text)))
            found[name] = (folder, [w for w in words if w in found and w != name])
    return found


EXECUTABLE = re.compile(r"add_executable\(\s*(\w+)([^)]*)\)", re.S)
TARGET_LINKS = re.compile(r"target_link_libraries\(\s*(\w+)([^)]*)\)", re.S)


def executables(libs):
    """{source file: (program, [linked libraries])} for the programs built in the source folders."""
    found = {}
    for rel, text in cmake_lists():
        links = {name: [w for w in args.split() if w in libs] for name, args in TARGET_LINKS.findall(text)}
        for name, args in EXECUTABLE.findall(text):
            for w in args.split():
                if w.startswith("${CMAKE_CURRENT_SOURCE_DIR}/"):
                    found[rel + "/" + w[len("${CMAKE_CURRENT_SOURCE_DIR}/"):]] = (name, links.get(name, []))
    return found


def closure(libs):
    """{library: every library it links, itself included}."""
    out = {}

    def visit(name, seen):
        if name in seen:
            return
        seen.add(name)
        for d in libs.get(name, ("", []))[1]:
            if d in libs:
                visit(d, seen)

    for name in libs:
        seen = set()
        visit(name, seen)
        out[name] = seen
    return out


def library_of(path, folder_of):
    """The library whose folder holds the file (the deepest folder that has one)."""
    best = None
    for name, folder in folder_of.items():
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(folder_of[best]):
                best = name
    return best


def main():
    libs = libraries()
    folder_of = {name: folder for name, (folder, _) in libs.items()}
    links = closure(libs)
    # A program's own sources link what the program links.
    programs = executables(libs)
    for name, deps in set((n, tuple(d)) for n, d in programs.values()):
        links[name] = set().union(*(links[d] for d in deps)) | {name}
    failed = False

    graph = {}  # module -> included modules
    files = []
    for top in SOURCE_FOLDERS:
        for folder, _, names in os.walk(os.path.join(ROOT, top)):
            for n in sorted(names):
                stem, ext = os.path.splitext(n)
                if ext not in (".h", ".cpp"):
                    continue
                rel = os.path.relpath(os.path.join(folder, n), ROOT).replace(os.sep, "/")
                files.append(rel)
                module = rel[: -len(ext)]
                edges = graph.setdefault(module, set())
                edges.update(m for m in INCLUDE.findall(read(os.path.join(ROOT, rel))) if m != module)

    for rel in files:
        module = os.path.splitext(rel)[0]
        own = programs[rel][0] if rel in programs else library_of(rel, folder_of)
        for dep in sorted(graph[module]):
            header = dep + ".h"
            if not os.path.exists(os.path.join(ROOT, header)):
                if dep.split("/")[0] in SOURCE_FOLDERS:
                    print(f"{rel} includes a missing {header}")
                    failed = True
                continue
            theirs = library_of(header, folder_of)
            if own is None or theirs is None:
                continue
            if theirs not in links[own]:
                print(f"{rel} ({own}) includes {header} of {theirs}, a library it does not link")
                failed = True
            elif own == "core" and theirs == "core" and not core_allowed(module, dep):
                print(f"{rel} includes {header}, a core folder it may not include")
                failed = True

    standing = [frozenset(c) for c in cycles(graph)]
    for component in standing:
        if component in ALLOWED_CYCLES:
            continue
        print("cycle: " + " ".join(sorted(component)))
        failed = True
    for allowed in ALLOWED_CYCLES:
        if allowed not in standing:
            print("an allowed cycle no longer stands: " + " ".join(sorted(allowed)))
            failed = True

    if "-v" in sys.argv:
        print("libraries, lowest first:")
        for name in sorted(libs, key=lambda n: (len(links[n]), n)):
            below = sorted(links[name] - {name})
            print(f"  {name} ({folder_of[name]}): links {', '.join(below) if below else 'nothing of ours'}")
        order = bottom_up(graph)
        for folder in CORE_ORDER + [CORE_BESIDE]:
            mods = [m.split("/")[2] for m in order if m.startswith(f"core/{folder}/")]
            print(f"core/{folder}: {' '.join(mods)}")
    return 1 if failed else 0


def core_allowed(module, dep):
    folder, dep_folder = module.split("/")[1], dep.split("/")[1]
    if folder == CORE_BESIDE:
        return dep_folder in CORE_BESIDE_INCLUDES + [CORE_BESIDE]
    if folder not in CORE_ORDER or dep_folder not in CORE_ORDER:
        return dep_folder != CORE_BESIDE and folder in CORE_ORDER
    return CORE_ORDER.index(dep_folder) <= CORE_ORDER.index(folder)


def strongly_connected(graph):
    """Tarjan's components, dependencies first."""
    index, low, stack, on_stack, components = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph.get(v, ())):
            if w not in graph:
                continue
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            components.append(sorted(component))

    sys.setrecursionlimit(20000)
    for v in sorted(graph):
        if v not in index:
            visit(v)
    return components


def cycles(graph):
    return [c for c in strongly_connected(graph) if len(c) > 1]


def bottom_up(graph):
    return [m for c in strongly_connected(graph) for m in c]


if __name__ == "__main__":
    sys.exit(main())

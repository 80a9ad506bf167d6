#!/usr/bin/env python3
"""Checks the include graph of core/: folders only include their own or lower ones, and the modules
(X.h with X.cpp) form no cycle. Prints each folder's modules in an order that respects the graph;
exits 1 on a breach."""
import os
import re
import sys

ORDER = ["base", "containers", "runtime", "math", "streams", "text", "files", "resources"]
BESIDE = "seams"  # beside the layers, including only these and itself
BESIDE_INCLUDES = ["base", "containers", "runtime"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"core/([a-z]+)/(\w+)\.h"', re.M)

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "core")
graph = {}
for folder in sorted(os.listdir(root)):
    path = os.path.join(root, folder)
    if not os.path.isdir(path):
        continue
    for name in os.listdir(path):
        stem, ext = os.path.splitext(name)
        if ext not in (".h", ".cpp"):
            continue
        module = folder + "/" + stem
        with open(os.path.join(path, name), encoding="utf-8") as f:
            text = f.read()
        edges = graph.setdefault(module, set())
        edges.update(f"{d}/{m}" for d, m in INCLUDE.findall(text) if f"{d}/{m}" != module)

def allowed(folder, dep_folder):
    if folder == BESIDE:
        return dep_folder in BESIDE_INCLUDES + [BESIDE]
    return dep_folder != BESIDE and ORDER.index(dep_folder) <= ORDER.index(folder)

failed = False
for module, edges in sorted(graph.items()):
    for dep in sorted(edges):
        if dep not in graph:
            print(f"{module} includes a missing core/{dep}.h")
            failed = True
        elif not allowed(module.split("/")[0], dep.split("/")[0]):
            print(f"{module} includes {dep}, a folder it may not include")
            failed = True

# Tarjan's strongly connected components; each one of more than one module is a cycle.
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

sys.setrecursionlimit(10000)
for v in sorted(graph):
    if v not in index:
        visit(v)
for component in components:
    if len(component) > 1:
        print("cycle: " + " ".join(component))
        failed = True

# Tarjan emits components dependencies first, so this is a bottom-up order of each folder.
if "-v" in sys.argv:
    for folder in ORDER + [BESIDE]:
        layer = [c[0] for c in components if c[0].startswith(folder + "/")]
        print(folder + ": " + " < ".join(m.split("/")[1] for m in layer))
sys.exit(1 if failed else 0)

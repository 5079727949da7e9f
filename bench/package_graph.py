"""Debian's package graph, for label_edges --names --vertices, checked against networkx.

    package_graph.py PACKAGES FOLDER
        writes FOLDER/depends.txt, an edge from each package to the first of each of its
        Depends and Pre-Depends alternatives, and FOLDER/packages.txt, every package;
    package_graph.py PACKAGES FOLDER --check LABELS COMPONENTS
        compares label_edges's labels and components files for those two with networkx's
        components of the same graph, and says where they differ.

PACKAGES is a Packages list, as apt keeps it (lz4cat /var/lib/apt/lists/*_Packages.lz4).
"""
import collections
import sys

import networkx


def read_graph(path):
    packages, edges, current = [], [], None
    with open(path, encoding="utf-8", errors="replace") as text:
        for line in text:
            if line.startswith("Package: "):
                current = line.split()[1]
                packages.append(current)
            elif line.startswith(("Depends: ", "Pre-Depends: ")) and current:
                for alternatives in line.split(":", 1)[1].split(","):
                    first = alternatives.split("|")[0].split()
                    if first:
                        edges.append((current, first[0].split(":")[0]))
    return packages, edges


def check(graph, labels_path, components_path):
    labels = dict(line.split() for line in open(labels_path, encoding="utf-8"))
    ours = collections.defaultdict(set)
    for vertex, component in labels.items():
        ours[component].add(vertex)
    theirs = sorted((sorted(c) for c in networkx.connected_components(graph)), key=len,
                    reverse=True)
    if set(labels) != set(graph.nodes):
        return "the vertices differ"
    if sorted(map(frozenset, ours.values()), key=sorted) != sorted(map(frozenset, theirs),
                                                                   key=sorted):
        return "the components differ"
    listed = [line.split() for line in open(components_path, encoding="utf-8")]
    sizes = [int(size) for _, size, _ in listed]
    if sizes != [len(c) for c in theirs]:
        return "the components' sizes differ"
    for number, size, first in listed:
        if len(ours[number]) != int(size) or first not in ours[number]:
            return "component " + number + " is listed wrong"
    return None


def main(argv):
    packages, edges = read_graph(argv[1])
    if "--check" not in argv:
        with open(argv[2] + "/depends.txt", "w", encoding="utf-8") as out:
            out.writelines(f"{a} {b}\n" for a, b in edges)
        with open(argv[2] + "/packages.txt", "w", encoding="utf-8") as out:
            out.writelines(p + "\n" for p in packages)
        return 0
    graph = networkx.Graph()
    graph.add_nodes_from(packages)
    graph.add_edges_from(edges)
    at = argv.index("--check")
    wrong = check(graph, argv[at + 1], argv[at + 2])
    components = networkx.number_connected_components(graph)
    print(wrong or f"the same: {graph.number_of_nodes()} vertices, {components} components")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

"""label_edges's peer: python-igraph reads a text edge list and labels its components.

    /usr/bin/python3 bench/igraph_peer.py [--names] FILE            read, label, print the sizes
    /usr/bin/python3 bench/igraph_peer.py [--names] --summary FILE  label_edges's four lines

igraph numbers the vertices 0 to the largest id, so the summary leaves out ids that never
occur in FILE, for the two programs' answers to be compared; the timed form does only what
label_edges must: read, label, and find the largest components. Ids too large to number so
are read as names (--names, igraph's Read_Ncol), as an igraph user reads them.
"""
import sys

import igraph

summary = "--summary" in sys.argv
if "--names" in sys.argv:
    graph = igraph.Graph.Read_Ncol(sys.argv[-1], names=True, weights=False, directed=False)
else:
    graph = igraph.Graph.Read_Edgelist(sys.argv[-1], directed=False)
components = graph.connected_components()
if summary:
    degrees = graph.degree()
    sizes = sorted((len(c) for c in components if degrees[c[0]] > 0), reverse=True)
    print(f"vertices {sum(1 for d in degrees if d > 0)}")
    print(f"edges {graph.ecount()}")
    print(f"components {len(sizes)}")
else:
    sizes = sorted(components.sizes(), reverse=True)
    print(f"components {len(sizes)}")
print("largest" + "".join(f" {s}" for s in sizes[:10]))

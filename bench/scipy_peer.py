"""label_edges's peer in SciPy: numpy.loadtxt reads a text edge list, "v w" a line, and
scipy.sparse.csgraph.connected_components labels it. Prints label_edges's four summary lines,
the vertices being the ids that occur, so that the two answers can be compared.

    /usr/bin/python3 bench/scipy_peer.py FILE
"""
import sys

import numpy
from scipy.sparse import coo_matrix
from scipy.sparse.csgraph import connected_components

ids = numpy.loadtxt(sys.argv[1], dtype=numpy.uint64, comments="#", ndmin=2)
distinct, numbers = numpy.unique(ids, return_inverse=True)
numbers = numbers.reshape(-1, 2)
vertices = len(distinct)
edges = numpy.ones(len(numbers), dtype=numpy.int8)
graph = coo_matrix((edges, (numbers[:, 0], numbers[:, 1])), shape=(vertices, vertices)).tocsr()
count, labels = connected_components(graph, directed=False)
sizes = numpy.sort(numpy.bincount(labels))[::-1][:10]
print(f"vertices {vertices}\nedges {len(numbers)}\ncomponents {count}")
print("largest" + "".join(f" {s}" for s in sizes))

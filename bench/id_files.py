#!/usr/bin/env python3
"""Writes text edge lists for timing label_edges' numbering of ids.

  id_files.py FOLDER IDS...

For each count of distinct ids, two files of the same size in lines and bytes, each a path
through its ids in a shuffled order:
  random-IDS.txt   ids drawn uniformly from 2^62 to 2^63-1 (19 digits each);
  shifted-IDS.txt  the ids j << 40 for j from 2^21 up (19 digits each), which differ only
                   above bit 40, as 64-bit keys whose low bits are zero do, and which a table
                   keeping the middle bits of a fixed multiplier's product puts into one slot.
"""
import random
import sys


def write(path, ids):
    order = list(ids)
    random.Random(len(order)).shuffle(order)
    with open(path, "w") as out:
        out.writelines(f"{order[i]} {order[i + 1]}\n" for i in range(len(order) - 1))


def main():
    folder, counts = sys.argv[1], [int(n) for n in sys.argv[2:]]
    for n in counts:
        rng = random.Random(n)
        write(f"{folder}/random-{n}.txt", rng.sample(range(1 << 62, 1 << 63), n))
        write(f"{folder}/shifted-{n}.txt", ((j + (1 << 21)) << 40 for j in range(n)))


if __name__ == "__main__":
    main()

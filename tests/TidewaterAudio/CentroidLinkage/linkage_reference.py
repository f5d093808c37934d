"""SciPy's centroid linkage as the reference for our own.

Reads cases.json from the folder given: a list of {"points": rows,
"thresholds": cosine thresholds, "normalize": bool}. Writes linkage.json: per
case the dendrogram rows, whether its heights never decrease, and for each
threshold the flat clusters cut, from the root down, at the distance two unit
vectors have at that cosine similarity.
"""
import json
import sys

import numpy as np
from scipy.cluster.hierarchy import fcluster, is_monotonic, linkage


def run(case):
    points = np.array(case["points"], dtype=np.float64)
    if case.get("normalize"):
        norms = np.sqrt((points * points).sum(axis=1, keepdims=True))
        points = np.where(norms > 0, points / np.where(norms > 0, norms, 1), 0)
    tree = linkage(points, method="centroid")
    cuts = []
    for threshold in case.get("thresholds", []):
        distance = np.sqrt(max(0.0, 0.0 if threshold >= 1 else 2 - 2 * max(threshold, -1)))
        # Top-down: the first node from the root at or below the distance.
        cuts.append(fcluster(tree, distance, criterion="monocrit", monocrit=tree[:, 2].copy()).tolist())
    return {"linkage": tree.tolist(), "monotonic": bool(is_monotonic(tree)), "cuts": cuts}


def main():
    folder = sys.argv[1]
    with open(f"{folder}/cases.json") as source:
        cases = json.load(source)
    with open(f"{folder}/linkage.json", "w") as target:
        json.dump([run(case) for case in cases], target)


main()

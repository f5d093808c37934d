#!/usr/bin/python3
"""numpy references for the offline diarizer tests.

Usage: offline_reference.py plda MODELS_FOLDER INPUT.json OUTPUT.json
       offline_reference.py vbx INPUT.json OUTPUT.json

plda: INPUT holds "embeddings" (rows of 256); OUTPUT "rho", each row the
model's linear map applied in float32 (reference.json of the model set).
vbx: INPUT holds "features" (T rows of D), "phi", "gamma" (T rows of S, the
warm start), "maxIterations", "epsilon", "Fa", "Fb", "smoothing"; OUTPUT
"gamma", "pi" and "elbos" of variational Bayes with these settings.
"""

import json
import os
import sys

import numpy as np


def plda(models, source, target):
    with open(os.path.join(models, "reference.json")) as f:
        projection = np.array(json.load(f)["plda"], np.float32)
    with open(source) as f:
        embeddings = np.array(json.load(f)["embeddings"], np.float32)
    rho = (embeddings @ projection.T).astype(np.float64)
    with open(target, "w") as f:
        json.dump({"rho": rho.tolist()}, f)


def uniform_rows(rows):
    sums = rows.sum(axis=1, keepdims=True)
    bad = ~(np.isfinite(sums) & (sums > 0))
    rows = np.where(bad, 1.0 / rows.shape[1], rows / np.where(bad, 1.0, sums))
    return rows


def vbx(source, target):
    with open(source) as f:
        case = json.load(f)
    X = np.array(case["features"], np.float64)
    T, D = X.shape
    gamma = np.array(case["gamma"], np.float64)
    S = gamma.shape[1]
    Fa, Fb = case["Fa"], case["Fb"]
    if case["smoothing"] >= 0:
        scaled = gamma * case["smoothing"]
        scaled = np.exp(scaled - scaled.max(axis=1, keepdims=True))
        gamma = uniform_rows(scaled)
    gamma = uniform_rows(gamma)
    pi = np.full(S, 1.0 / S)
    phi = np.maximum(np.array(case["phi"], np.float64)[:D], 0)
    phi = np.where(phi <= 1e-12, 1e-12, phi)
    rho = X * np.sqrt(phi)
    G = -0.5 * (D * np.log(2 * np.pi) + (X ** 2).sum(axis=1))
    elbos = []
    previous = -np.finfo(np.float64).max
    for i in range(case["maxIterations"]):
        N = gamma.sum(axis=0)
        invL = 1.0 / (1 + Fa / Fb * N[:, None] * phi[None, :])
        alpha = Fa / Fb * invL * (gamma.T @ rho)
        q = ((alpha ** 2 + invL) * phi).sum(axis=1)
        ll = Fa * (rho @ alpha.T - 0.5 * q[None, :] + G[:, None])
        u = ll + np.log(np.maximum(pi, 1e-8))[None, :]
        m = u.max(axis=1, keepdims=True)
        e = np.exp(u - m)
        z = e.sum(axis=1, keepdims=True)
        gamma = e / z
        L = m[:, 0] + np.log(z[:, 0])
        pi = gamma.sum(axis=0)
        pi = pi / pi.sum()
        elbo = L.sum() + Fb / 2 * (np.log(invL).sum() - invL.sum() - (alpha ** 2).sum() + S * D)
        elbos.append(float(elbo))
        if i >= 1 and abs(elbo - previous) < case["epsilon"]:
            break
        previous = elbo
    with open(target, "w") as f:
        json.dump({"gamma": gamma.tolist(), "pi": pi.tolist(), "elbos": elbos}, f)


if __name__ == "__main__":
    if sys.argv[1] == "plda":
        plda(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        vbx(sys.argv[2], sys.argv[3])

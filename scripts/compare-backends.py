#!/usr/bin/env python3
"""Compares the bundled exact engine and a real MCUT side by side, as mesh-boolean runs them.

    scripts/compare-backends.py [--ours build/bin/mesh-boolean]
                                [--mcut build-system-mcut/bin/mesh-boolean]
                                [--corpus ../shared/corpus] [--timeout 120] [--markdown]

Each case is a union and a difference of two mesh files, run with `--json --in-process` by
both programs (one built by default, one with -DMORVANE_SYSTEM_MCUT=ON), each in its own
process under a deadline. A table row gives, for each backend, whether the validated
pipeline accepted the result or why it refused, the result's volume, the wall time of the
command and its peak resident memory; the last column is the relative difference of the
two volumes when both accepted.

The cases: the bundled examples (cube, sphere, cylinder), the corpus meshes when the
folder exists (each minus a cylinder drilled through it, and united with a copy of itself
offset and turned), and generated pairs: icospheres of growing size in general position,
two boxes sharing coplanar faces, and a sphere with a copy of itself moved by 1e-9.
"""
import argparse
import json
import math
import os
import subprocess
import sys
import tempfile
import time

CHECKOUT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))


# --- meshes -------------------------------------------------------------------------------

def read_off(path):
    with open(path) as f:
        tokens = []
        for line in f:
            tokens.extend(line.split("#", 1)[0].split())
    if tokens[0] != "OFF":
        raise ValueError(f"{path}: not an OFF file")
    nv, nf = int(tokens[1]), int(tokens[2])
    at = 4
    vertices = []
    for _ in range(nv):
        vertices.append(tuple(float(t) for t in tokens[at:at + 3]))
        at += 3
    faces = []
    for _ in range(nf):
        n = int(tokens[at])
        corners = [int(t) for t in tokens[at + 1:at + 1 + n]]
        at += 1 + n
        for k in range(1, n - 1):
            faces.append((corners[0], corners[k], corners[k + 1]))
    return vertices, faces


def write_off(path, mesh):
    vertices, faces = mesh
    with open(path, "w") as f:
        f.write(f"OFF\n{len(vertices)} {len(faces)} 0\n")
        for v in vertices:
            f.write(f"{v[0]!r} {v[1]!r} {v[2]!r}\n")
        for t in faces:
            f.write(f"3 {t[0]} {t[1]} {t[2]}\n")


def bounds(mesh):
    vertices = mesh[0]
    low = [min(v[i] for v in vertices) for i in range(3)]
    high = [max(v[i] for v in vertices) for i in range(3)]
    return low, high


def transformed(mesh, angle=0.0, offset=(0.0, 0.0, 0.0), about=(0.0, 0.0, 0.0)):
    """Turned by `angle` about the axis (1, 2, 3) through `about`, then moved by `offset`."""
    axis = (1 / math.sqrt(14), 2 / math.sqrt(14), 3 / math.sqrt(14))
    c, s = math.cos(angle), math.sin(angle)
    x, y, z = axis
    r = [[c + x * x * (1 - c), x * y * (1 - c) - z * s, x * z * (1 - c) + y * s],
         [y * x * (1 - c) + z * s, c + y * y * (1 - c), y * z * (1 - c) - x * s],
         [z * x * (1 - c) - y * s, z * y * (1 - c) + x * s, c + z * z * (1 - c)]]
    out = []
    for v in mesh[0]:
        d = [v[i] - about[i] for i in range(3)]
        out.append(tuple(sum(r[i][j] * d[j] for j in range(3)) + about[i] + offset[i] for i in range(3)))
    return out, list(mesh[1])


def icosphere(level, radius, centre):
    t = (1 + math.sqrt(5)) / 2
    points = [(-1, t, 0), (1, t, 0), (-1, -t, 0), (1, -t, 0), (0, -1, t), (0, 1, t),
              (0, -1, -t), (0, 1, -t), (t, 0, -1), (t, 0, 1), (-t, 0, -1), (-t, 0, 1)]

    def unit(p):
        n = math.sqrt(sum(c * c for c in p))
        return tuple(c / n for c in p)

    points = [unit(p) for p in points]
    faces = [(0, 11, 5), (0, 5, 1), (0, 1, 7), (0, 7, 10), (0, 10, 11), (1, 5, 9), (5, 11, 4),
             (11, 10, 2), (10, 7, 6), (7, 1, 8), (3, 9, 4), (3, 4, 2), (3, 2, 6), (3, 6, 8),
             (3, 8, 9), (4, 9, 5), (2, 4, 11), (6, 2, 10), (8, 6, 7), (9, 8, 1)]
    for _ in range(level):
        middle = {}

        def mid(a, b):
            key = (min(a, b), max(a, b))
            if key not in middle:
                middle[key] = len(points)
                points.append(unit(tuple((points[a][i] + points[b][i]) / 2 for i in range(3))))
            return middle[key]

        refined = []
        for a, b, c in faces:
            ab, bc, ca = mid(a, b), mid(b, c), mid(c, a)
            refined += [(a, ab, ca), (b, bc, ab), (c, ca, bc), (ab, bc, ca)]
        faces = refined
    return [tuple(centre[i] + radius * p[i] for i in range(3)) for p in points], faces


def cylinder(sides, radius, z0, z1, centre, phase=0.1234):
    """Along z through (centre.x, centre.y), wound outwards."""
    vertices = []
    for k in range(sides):
        a = phase + 2 * math.pi * k / sides
        x, y = centre[0] + radius * math.cos(a), centre[1] + radius * math.sin(a)
        vertices += [(x, y, z0), (x, y, z1)]
    bottom, top = len(vertices), len(vertices) + 1
    vertices += [(centre[0], centre[1], z0), (centre[0], centre[1], z1)]
    faces = []
    for k in range(sides):
        a0, a1 = 2 * k, 2 * k + 1
        b0, b1 = 2 * ((k + 1) % sides), 2 * ((k + 1) % sides) + 1
        faces += [(a0, b0, b1), (a0, b1, a1), (bottom, b0, a0), (top, a1, b1)]
    return vertices, faces


def box(low, high):
    (x0, y0, z0), (x1, y1, z1) = low, high
    vertices = [(x0, y0, z0), (x1, y0, z0), (x1, y1, z0), (x0, y1, z0),
                (x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1)]
    faces = [(0, 2, 1), (0, 3, 2), (4, 5, 6), (4, 6, 7), (0, 1, 5), (0, 5, 4),
             (1, 2, 6), (1, 6, 5), (2, 3, 7), (2, 7, 6), (3, 0, 4), (3, 4, 7)]
    return vertices, faces


def cases(folder, corpus):
    """(name, first file, second file) for every pair; files are written into `folder`."""
    def save(name, mesh):
        path = os.path.join(folder, name + ".off")
        write_off(path, mesh)
        return path

    examples = os.path.join(CHECKOUT, "examples")
    cube, sphere, rod = (os.path.join(examples, n) for n in ("cube.off", "sphere.ply", "cylinder.obj"))
    found = [("cube, sphere", cube, sphere), ("cube, cylinder", cube, rod), ("sphere, cylinder", sphere, rod)]

    if corpus and os.path.isdir(corpus):
        for name in sorted(os.listdir(corpus)):
            if not name.endswith(".off"):
                continue
            mesh = read_off(os.path.join(corpus, name))
            low, high = bounds(mesh)
            size = [high[i] - low[i] for i in range(3)]
            centre = [(high[i] + low[i]) / 2 for i in range(3)]
            stem = name[:-4]
            original = save(stem, mesh)
            drill = cylinder(48, 0.12 * min(size[0], size[1]), low[2] - 0.1 * size[2], high[2] + 0.1 * size[2],
                             (centre[0] + 0.031 * size[0], centre[1] - 0.017 * size[1]))
            found.append((f"{stem}, drill", original, save(stem + "-drill", drill)))
            copy = transformed(mesh, 0.4, (0.21 * size[0], 0.13 * size[1], 0.07 * size[2]), centre)
            found.append((f"{stem}, turned copy", original, save(stem + "-copy", copy)))

    for level in (2, 3, 4, 5):
        a = icosphere(level, 1.0, (0, 0, 0))
        b = transformed(icosphere(level, 0.8, (0.6, 0.25, 0.15)), 0.3)
        triangles = len(a[1])
        found.append((f"spheres {triangles}+{triangles}", save(f"sphere{level}", a), save(f"sphere{level}-moved", b)))
    found.append(("boxes, coplanar faces", save("box", box((0, 0, 0), (1, 1, 1))),
                  save("box-moved", box((0.5, 0, 0), (1.5, 1, 1)))))
    sphere3 = icosphere(3, 1.0, (0, 0, 0))
    found.append(("sphere, copy moved 1e-9", save("sphere3-same", sphere3),
                  save("sphere3-nudged", transformed(sphere3, 0.0, (1e-9, 0.0, 0.0)))))
    return found


# --- runs ---------------------------------------------------------------------------------

def peak_mib(pid):
    """The process's peak resident memory so far (VmHWM), or None once it is gone."""
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return None


def run(program, command, first, second, output, timeout):
    """One in-process Boolean: outcome text, volume, wall seconds, peak memory in MiB.

    The peak is read from /proc while the command runs (every 10 ms; the high-water mark
    only grows): getrusage would count the memory of the Python process it started from."""
    with tempfile.TemporaryFile() as report_file:
        started = time.monotonic()
        process = subprocess.Popen([program, command, first, second, "-o", output, "--json", "--in-process"],
                                   stdout=report_file, stderr=subprocess.DEVNULL)
        mib = None
        while process.poll() is None:
            if time.monotonic() - started > timeout:
                process.kill()
                process.wait()
                return {"outcome": f"timeout after {timeout:.0f} s", "volume": None, "seconds": None, "mib": mib}
            mib = max(mib or 0, peak_mib(process.pid) or 0)
            time.sleep(0.01)
        seconds = time.monotonic() - started
        report_file.seek(0)
        out = report_file.read()
    result = {"seconds": seconds, "mib": mib, "volume": None}
    if process.returncode < 0:
        result["outcome"] = f"crashed (signal {-process.returncode})"
        return result
    try:
        report = json.loads(out.decode("utf-8"))
    except ValueError:
        result["outcome"] = f"exit {process.returncode}, report is not JSON"
        return result
    if report.get("error") == "None":
        result["outcome"] = "accepted"
        volume = report["resultAnalysis"]["volume"]
        result["volume"] = volume if isinstance(volume, (int, float)) else None
    else:
        result["outcome"] = f"{report.get('error')}: {report.get('message')}"
    return result


def cell(result):
    volume = "-" if result["volume"] is None else f"{result['volume']:.6g}"
    seconds = "-" if result["seconds"] is None else f"{result['seconds']:.2f}"
    mib = "-" if result["mib"] is None else f"{result['mib']:.0f}"
    return [result["outcome"], volume, seconds, mib]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--ours", default=os.path.join(CHECKOUT, "build/bin/mesh-boolean"))
    parser.add_argument("--mcut", default=os.path.join(CHECKOUT, "build-system-mcut/bin/mesh-boolean"))
    parser.add_argument("--corpus", default=os.path.normpath(os.path.join(CHECKOUT, "../shared/corpus")))
    parser.add_argument("--timeout", type=float, default=120)
    parser.add_argument("--only", default="", help="run only the cases whose name contains this text")
    arguments = parser.parse_args()
    for program in (arguments.ours, arguments.mcut):
        if not os.access(program, os.X_OK):
            sys.exit(f"not an executable: {program}")

    header = ["case", "op", "engine", "volume", "s", "MiB", "MCUT", "volume", "s", "MiB", "rel. diff"]
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    with tempfile.TemporaryDirectory() as folder:
        for name, first, second in cases(folder, arguments.corpus):
            if arguments.only not in name:
                continue
            for command in ("union", "difference"):
                output = os.path.join(folder, "result.off")
                ours = run(arguments.ours, command, first, second, output, arguments.timeout)
                theirs = run(arguments.mcut, command, first, second, output, arguments.timeout)
                difference = "-"
                if ours["volume"] and theirs["volume"] is not None:
                    difference = f"{abs(theirs['volume'] - ours['volume']) / ours['volume']:.1e}"
                row = [name, command] + cell(ours) + cell(theirs) + [difference]
                print("| " + " | ".join(row) + " |", flush=True)


if __name__ == "__main__":
    main()

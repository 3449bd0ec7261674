#!/usr/bin/env python3
"""Writes the example meshes in examples/ (run once; the files are committed).

cube.off      the cube [0, 2]^3 as 12 outward triangles
sphere.ply    an icosphere (1280 triangles) of radius 1.2 around (1.9, 2.1, 2.05), ASCII PLY
cylinder.obj  a 32-sided cylinder of radius 0.6 through the cube along z, its sides as
              quads and its caps as single 32-cornered faces, as many OBJ files hold them
broken-cylinder.obj
              a broken example: a 48-sided cylinder of radius 10 and height 20 in 8 rings
              of triangles, with one side triangle missing (a hole) and a small closed
              spike piercing its wall beside the hole; `analyze --picture` shows both,
              with insets, since they cover a small part of the model

The sphere's centre and the cylinder's axis and phase are chosen off the cube's planes and
diagonals, so no vertex or edge of one example lies exactly on a face of another.
"""
import math
import os

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples")


def number(value):
    return repr(float(value))


def cube():
    s = 2.0
    vertices = [(0, 0, 0), (s, 0, 0), (s, s, 0), (0, s, 0), (0, 0, s), (s, 0, s), (s, s, s), (0, s, s)]
    triangles = [(0, 2, 1), (0, 3, 2), (4, 5, 6), (4, 6, 7), (0, 1, 5), (0, 5, 4),
                 (1, 2, 6), (1, 6, 5), (2, 3, 7), (2, 7, 6), (3, 0, 4), (3, 4, 7)]
    return vertices, triangles


def icosphere(level, radius, centre):
    t = (1 + math.sqrt(5)) / 2
    points = [(-1, t, 0), (1, t, 0), (-1, -t, 0), (1, -t, 0), (0, -1, t), (0, 1, t),
              (0, -1, -t), (0, 1, -t), (t, 0, -1), (t, 0, 1), (-t, 0, -1), (-t, 0, 1)]

    def unit(p):
        length = math.sqrt(sum(c * c for c in p))
        return tuple(c / length for c in p)

    points = [unit(p) for p in points]
    faces = [(0, 11, 5), (0, 5, 1), (0, 1, 7), (0, 7, 10), (0, 10, 11), (1, 5, 9), (5, 11, 4),
             (11, 10, 2), (10, 7, 6), (7, 1, 8), (3, 9, 4), (3, 4, 2), (3, 2, 6), (3, 6, 8),
             (3, 8, 9), (4, 9, 5), (2, 4, 11), (6, 2, 10), (8, 6, 7), (9, 8, 1)]
    for _ in range(level):
        middles = {}

        def middle(a, b):
            key = (min(a, b), max(a, b))
            if key not in middles:
                p, q = points[a], points[b]
                points.append(unit(tuple((u + v) / 2 for u, v in zip(p, q))))
                middles[key] = len(points) - 1
            return middles[key]

        refined = []
        for a, b, c in faces:
            ab, bc, ca = middle(a, b), middle(b, c), middle(c, a)
            refined += [(a, ab, ca), (b, bc, ab), (c, ca, bc), (ab, bc, ca)]
        faces = refined
    vertices = [tuple(centre[i] + radius * p[i] for i in range(3)) for p in points]
    return vertices, faces


def cylinder(segments, radius, centre, z0, z1, phase):
    ring = [(centre[0] + radius * math.cos(phase + 2 * math.pi * k / segments),
             centre[1] + radius * math.sin(phase + 2 * math.pi * k / segments)) for k in range(segments)]
    vertices = [(x, y, z0) for x, y in ring] + [(x, y, z1) for x, y in ring]
    n = segments
    sides = [(k, (k + 1) % n, n + (k + 1) % n, n + k) for k in range(n)]
    bottom = tuple(reversed(range(n)))
    top = tuple(n + k for k in range(n))
    return vertices, sides + [bottom, top]


def oriented_outwards(vertices, triangles):
    """The triangles, all reversed when their signed volume is negative."""
    volume = 0.0
    for a, b, c in triangles:
        (ax, ay, az), (bx, by, bz), (cx, cy, cz) = vertices[a], vertices[b], vertices[c]
        volume += ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx)
    return triangles if volume > 0 else [(a, c, b) for a, b, c in triangles]


def broken_cylinder():
    segments, rings, radius, height = 48, 8, 10.0, 20.0
    vertices = []
    for ring in range(rings + 1):
        z = height * ring / rings
        for k in range(segments):
            angle = 2 * math.pi * k / segments
            vertices.append((radius * math.cos(angle), radius * math.sin(angle), z))
    bottom_centre, top_centre = len(vertices), len(vertices) + 1
    vertices += [(0.0, 0.0, 0.0), (0.0, 0.0, height)]
    triangles = []
    for ring in range(rings):
        for k in range(segments):
            a, b = ring * segments + k, ring * segments + (k + 1) % segments
            c, d = a + segments, b + segments
            triangles += [(a, b, d), (a, d, c)]
    for k in range(segments):
        triangles.append((bottom_centre, (k + 1) % segments, k))
        top = rings * segments
        triangles.append((top_centre, top + k, top + (k + 1) % segments))
    # The hole: one side triangle of ring 5 at segment 40 (facing front and right).
    triangles.remove((5 * segments + 40, 5 * segments + 41, 6 * segments + 41))
    # The spike: a thin tetrahedron from inside the wall to 1.5 units outside, at segment 42.
    angle = 2 * math.pi * 42.5 / segments
    radial, tangent = (math.cos(angle), math.sin(angle)), (-math.sin(angle), math.cos(angle))
    z = 11.8
    base = len(vertices)
    vertices += [(9.0 * radial[0] - 0.6 * tangent[0], 9.0 * radial[1] - 0.6 * tangent[1], z - 0.5),
                 (9.0 * radial[0] + 0.6 * tangent[0], 9.0 * radial[1] + 0.6 * tangent[1], z - 0.5),
                 (9.0 * radial[0], 9.0 * radial[1], z + 0.7),
                 (11.5 * radial[0], 11.5 * radial[1], z)]
    spike = [(base, base + 1, base + 2), (base, base + 3, base + 1), (base + 1, base + 3, base + 2),
             (base + 2, base + 3, base)]
    return vertices, triangles + oriented_outwards(vertices, spike)


def write_off(path, vertices, faces):
    with open(path, "w") as out:
        out.write("OFF\n# the cube [0, 2]^3, made by scripts/make-examples.py\n")
        out.write(f"{len(vertices)} {len(faces)} 0\n")
        for v in vertices:
            out.write(" ".join(number(c) for c in v) + "\n")
        for f in faces:
            out.write(f"{len(f)} " + " ".join(str(i) for i in f) + "\n")


def write_ply(path, vertices, faces):
    with open(path, "w") as out:
        out.write("ply\nformat ascii 1.0\ncomment an icosphere, made by scripts/make-examples.py\n")
        out.write(f"element vertex {len(vertices)}\nproperty double x\nproperty double y\nproperty double z\n")
        out.write(f"element face {len(faces)}\nproperty list uchar int vertex_indices\nend_header\n")
        for v in vertices:
            out.write(" ".join(number(c) for c in v) + "\n")
        for f in faces:
            out.write(f"{len(f)} " + " ".join(str(i) for i in f) + "\n")


def write_obj(path, vertices, faces, comment):
    with open(path, "w") as out:
        out.write(f"# {comment}, made by scripts/make-examples.py\n")
        for v in vertices:
            out.write("v " + " ".join(number(c) for c in v) + "\n")
        for f in faces:
            out.write("f " + " ".join(str(i + 1) for i in f) + "\n")


if __name__ == "__main__":
    os.makedirs(HERE, exist_ok=True)
    write_off(os.path.join(HERE, "cube.off"), *cube())
    write_ply(os.path.join(HERE, "sphere.ply"), *icosphere(3, 1.2, (1.9, 2.1, 2.05)))
    write_obj(os.path.join(HERE, "cylinder.obj"), *cylinder(32, 0.6, (0.97, 1.03), -0.5, 2.5, 0.1),
              "a cylinder with quad sides and 32-cornered caps")
    write_obj(os.path.join(HERE, "broken-cylinder.obj"), *broken_cylinder(),
              "a cylinder with a hole in its wall and a spike piercing it")

// The reference for morvane_bench's PlateUnion benchmarks: the same plate of 64 spheres
// of 2,000 triangles (the benchmark's geodesic sphere, built here the same way, on the same
// nudged 4 x 4 x 4 grid) united by Manifold's batch union, timed in node.
//
//   npm install --prefix DIR manifold-3d
//   MANIFOLD_MODULE=DIR/node_modules/manifold-3d/manifold.js node bench/manifold_plate_union.mjs
//
// Manifold holds vertices as 32-bit floats and computes in floating point: the times
// compare the work, not an exact result. Prints one line per run (wall-clock and process
// CPU time, the latter what to compare on a loaded machine) and the best CPU time.
const Module = (await import(process.env.MANIFOLD_MODULE ?? 'manifold-3d')).default;
const wasm = await Module();
wasm.setup();
const { Manifold, Mesh } = wasm;

function normalised([x, y, z]) {
    const length = Math.sqrt(x * x + y * y + z * z);
    return [x / length, y / length, z / length];
}

// The benchmark's unit geodesic sphere: the icosahedron, every face split into n² triangles.
function unitGeodesicSphere(n) {
    const t = (1.0 + Math.sqrt(5.0)) / 2.0;
    const vertices = [[-1, t, 0], [1, t, 0], [-1, -t, 0], [1, -t, 0], [0, -1, t], [0, 1, t],
                      [0, -1, -t], [0, 1, -t], [t, 0, -1], [t, 0, 1], [-t, 0, -1], [-t, 0, 1]].map(normalised);
    const faces = [[0, 11, 5], [0, 5, 1], [0, 1, 7], [0, 7, 10], [0, 10, 11], [1, 5, 9], [5, 11, 4],
                   [11, 10, 2], [10, 7, 6], [7, 1, 8], [3, 9, 4], [3, 4, 2], [3, 2, 6], [3, 6, 8],
                   [3, 8, 9], [4, 9, 5], [2, 4, 11], [6, 2, 10], [8, 6, 7], [9, 8, 1]];
    const along = (a, b, c, i, j) => normalised([0, 1, 2].map(k => a[k] + (b[k] - a[k]) * i / n + (c[k] - a[k]) * j / n));
    const edgeStart = new Map();
    const edgePoint = (a, b, k) => {
        const forward = a < b;
        const key = forward ? `${a},${b}` : `${b},${a}`;
        if (!edgeStart.has(key)) {
            const first = vertices.length;
            const p = vertices[forward ? a : b];
            const q = vertices[forward ? b : a];
            for (let step = 1; step < n; ++step)
                vertices.push(along(p, q, p, step, 0));
            edgeStart.set(key, first);
        }
        return edgeStart.get(key) + (forward ? k - 1 : n - k - 1);
    };
    const triangles = [];
    for (const [a, b, c] of faces) {
        const inner = new Map();
        const id = (i, j) => {
            if (i === 0 && j === 0) return a;
            if (i === n) return b;
            if (j === n) return c;
            if (j === 0) return edgePoint(a, b, i);
            if (i === 0) return edgePoint(a, c, j);
            if (i + j === n) return edgePoint(b, c, j);
            const key = i * (n + 1) + j;
            if (!inner.has(key)) {
                inner.set(key, vertices.length);
                vertices.push(along(vertices[a], vertices[b], vertices[c], i, j));
            }
            return inner.get(key);
        };
        for (let i = 0; i < n; ++i)
            for (let j = 0; j < n - i; ++j) {
                triangles.push([id(i, j), id(i + 1, j), id(i, j + 1)]);
                if (i + j < n - 1)
                    triangles.push([id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)]);
            }
    }
    return { vertices, triangles };
}

const unit = unitGeodesicSphere(10);
function sphereAt(centre) {
    const vertProperties = new Float32Array(unit.vertices.flatMap(p => [p[0] + centre[0], p[1] + centre[1], p[2] + centre[2]]));
    const triVerts = new Uint32Array(unit.triangles.flat());
    const mesh = new Mesh({ numProp: 3, vertProperties, triVerts });
    mesh.merge();
    return new Manifold(mesh);
}

const runs = Number(process.env.RUNS ?? 5);
let best = Infinity;
for (let run = 0; run < runs; ++run) {
    const spheres = [];
    for (let x = 0; x < 4; ++x)
        for (let y = 0; y < 4; ++y)
            for (let z = 0; z < 4; ++z)
                spheres.push(sphereAt([1.5 * x + 0.013 * y + 0.007 * z, 1.5 * y + 0.011 * z + 0.005 * x,
                                       1.5 * z + 0.009 * x + 0.003 * y]));
    const start = process.hrtime.bigint();
    const cpuStart = process.cpuUsage();
    const united = Manifold.union(spheres);
    const triangles = united.numTri(); // forces the deferred Boolean
    const ms = Number(process.hrtime.bigint() - start) / 1e6;
    const cpu = process.cpuUsage(cpuStart);
    const cpuMs = (cpu.user + cpu.system) / 1000;
    best = Math.min(best, cpuMs);
    console.log(`Manifold batch union of ${spheres.length} spheres (${unit.triangles.length} triangles each): ` +
                `${ms.toFixed(1)} ms wall, ${cpuMs.toFixed(1)} ms CPU, ${triangles} triangles, genus ${united.genus()}, ` +
                `volume ${united.volume().toFixed(4)}`);
    united.delete();
    for (const sphere of spheres) sphere.delete();
}
console.log(`best of ${runs}: ${best.toFixed(1)} ms CPU`);

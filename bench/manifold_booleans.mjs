// Manifold under node on the benchmark's Boolean cases (bench/boolean_cases.cpp), the
// same operands read from the files that morvane_bench's BooleanCases/export writes:
//
//   MORVANE_BENCH_EXPORT_DIR=DIR build/bin/morvane_bench --benchmark_filter=BooleanCases/export
//   MANIFOLD_MODULE=... node bench/manifold_booleans.mjs DIR [CASE-FILTER]
//
// Each run builds both solids from the arrays (Manifold holds 32-bit floats), computes the
// Boolean and reads the result back, as the native rows do. Prints, per case, the median
// wall-clock time of its runs and the result's triangle count.
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';

const Module = (await import(process.env.MANIFOLD_MODULE ?? 'manifold-3d')).default;
const wasm = await Module();
wasm.setup();
const { Manifold, Mesh } = wasm;

const folder = process.argv[2];
const filter = new RegExp(process.argv[3] ?? '.');

function readMesh(path) {
    const bytes = readFileSync(path);
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const vertices = view.getUint32(0, true);
    const triangles = view.getUint32(4, true);
    const coordinates = new Float64Array(bytes.buffer.slice(bytes.byteOffset + 8, bytes.byteOffset + 8 + 24 * vertices));
    const cornersStart = bytes.byteOffset + 8 + 24 * vertices;
    const corners = new Uint32Array(bytes.buffer.slice(cornersStart, cornersStart + 12 * triangles));
    return { coordinates: Float32Array.from(coordinates), corners };
}

const operations = { union: 'add', difference: 'subtract', intersection: 'intersect' };
const cases = readdirSync(folder).filter(name => name.endsWith('.a.mesh')).map(name => name.slice(0, -7)).sort();
for (const name of cases.filter(name => filter.test(name))) {
    const a = readMesh(join(folder, `${name}.a.mesh`));
    const b = readMesh(join(folder, `${name}.b.mesh`));
    const operation = operations[name.split('_')[0]];
    const runs = a.corners.length + b.corners.length > 3e6 ? 3 : 10;
    const times = [];
    let triangles = 0;
    for (let run = 0; run < runs; ++run) {
        const start = process.hrtime.bigint();
        const first = new Manifold(new Mesh({ numProp: 3, vertProperties: a.coordinates, triVerts: a.corners }));
        const second = new Manifold(new Mesh({ numProp: 3, vertProperties: b.coordinates, triVerts: b.corners }));
        const result = first[operation](second);
        const mesh = result.getMesh();
        triangles = mesh.triVerts.length / 3;
        times.push(Number(process.hrtime.bigint() - start) / 1e6);
        for (const solid of [first, second, result])
            solid.delete();
    }
    times.sort((x, y) => x - y);
    console.log(`manifold/${name}/node  ${times[Math.floor(times.length / 2)].toFixed(1)} ms  result_triangles=${triangles}`);
}

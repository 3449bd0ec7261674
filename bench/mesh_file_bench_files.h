#pragma once
// The files the file benchmarks share: a torus of 1,000,000 triangles (1000 x 500 quads)
// written once, in a temporary folder, as binary STL, binary PLY and 3MF (the model
// deflated, as packages usually are), and as ASCII STL, OBJ, OFF and ASCII PLY.

#include "geometry/print_mesh.h"

#include <QString>
#include <QTemporaryDir>

namespace ZedirOruveved::BenchFiles {

PrintMesh torus(std::uint32_t around, std::uint32_t across, double major, double minor);

// The torus(1000, 500, 10, 3) of every large-file benchmark.
const PrintMesh& largeTorus();

struct LargeFiles {
    QTemporaryDir folder;
    QString stl;
    QString ply;
    QString threeMf;
    QString asciiStl; // the text formats, written with 17 significant digits
    QString obj;
    QString off;
    QString asciiPly;
};

// Written on first use.
const LargeFiles& largeFiles();

} // namespace ZedirOruveved::BenchFiles

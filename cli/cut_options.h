#pragma once
// The options of "mesh-boolean cut IN --plane z=12.5 -o OUT": the plane, the halves to
// keep, whether to lay them flat, and the files they are written to. OUT names the halves'
// files with -upper and -lower before its extension ("part.stl" gives "part-upper.stl"),
// or, when it is a .3mf file, the one package that holds the kept halves as objects.

#include "boolean/cut_plane.h"
#include "boolean/plane_cut.h"

#include <QString>

#include <optional>
#include <vector>

namespace ZedirOruveved {

struct CutOptions {
    CutPlane plane;
    QString planeText; // as the user gave it
    bool keepUpper = true;
    bool keepLower = true;
    bool layFlat = false; // each half on its cut face, the halves apart
};

// --plane: "x=N", "y=N" or "z=N", or six numbers "PX,PY,PZ,NX,NY,NZ" (commas or blanks
// between them) for a point and a normal. Sets `plane`, or returns the usage error: a
// text that is neither, a number that is not finite, a zero normal.
QString parseCutPlane(const QString& text, CutPlane& plane);

// --keep: "upper", "lower" or "both". Sets the halves, or returns the usage error.
QString parseKeptHalves(const QString& text, CutOptions& options);

// The file one half is written to when OUT is not a 3MF package: OUT with "-upper" or
// "-lower" before its extension (at the end of a name without one).
QString cutHalfPath(const QString& outputPath, CutHalf half);

// Whether OUT is one 3MF package for both halves.
bool cutIntoPackage(const QString& outputPath);

// The files the cut writes for `options`, in the order upper, lower: the kept halves'
// files, or OUT alone for a package.
std::vector<QString> cutOutputPaths(const QString& outputPath, const CutOptions& options);

} // namespace ZedirOruveved

#pragma once
// The command line of mesh-boolean:
//   mesh-boolean union A B [C ...] -o OUT [--in-process] [--deadline MS] [--worker PATH] [--ascii]
//                                       [--max-triangles N] [--memory MiB]
//                                       [--picture OUT.png] [--json] [--all-issues]
//   mesh-boolean difference A B [C ...] -o OUT  (the same options; A minus all the others)
//   mesh-boolean intersection A B [C ...] -o OUT (the same options)
//     and for all three [--shells] [--split] [--items] [--repair]
//   mesh-boolean analyze FILE           [--mark OUT.ply] [--picture OUT.png] [--no-box-index]
//                                       [--max-tests N] [--shells] [--json] [--all-issues]
//   mesh-boolean repair IN -o OUT       [--weld D] [--max-hole-edges N] [--drop-small V] [--shells]
//                                       [--mark OUT.ply] [--picture OUT.png] [--ascii] [--json] [--all-issues]
//                                       [--in-process] [--deadline MS] [--worker PATH]
//   mesh-boolean cut IN --plane z=12.5 -o OUT [--keep upper|lower|both] [--lay-flat]
//                                       and the options of a Boolean but --split and --items
// An option that does not belong to the command is a usage error, not ignored.

#include "cut_options.h"

#include "boolean/mesh_boolean_service.h"
#include "geometry/mesh_analysis.h"
#include "repair/mesh_repair.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace ZedirOruveved {

enum class CommandKind { Union, Difference, Analyze, Intersection, Repair, Cut };

struct CommandRequest {
    CommandKind kind = CommandKind::Analyze;
    QStringList inputs; // two or more for a Boolean (one or more with --items), one for analyze
    QString outputPath; // the Boolean's result file
    bool json = false;
    bool allIssues = false; // list every finding, not the first few of each kind
    bool text = false;      // write STL and PLY results as ASCII
    bool inProcess = false;
    std::int32_t deadlineMs = longestDeadlineMs;
    std::uint64_t maxTriangles = defaultWorkerTriangleLimit; // --max-triangles N: the worker's operand limit
    std::uint64_t memoryBytes = 0;                           // --memory MiB; 0: what --max-triangles needs
    QString workerProgram;                                   // empty: the worker beside mesh-boolean
    QString markPath;
    QString picturePath;       // empty: no picture
    bool showProgress = false; // not from the arguments: whether standard error is a terminal
    bool disableBoxIndex = false;
    std::uint64_t maximumIntersectionTests = defaultMaximumIntersectionTests;
    bool acceptShells = false;   // --shells: judge by the rule for solids of several shells
    bool split = false;          // --split: one file per outermost shell of the result
    bool items = false;          // --items: each build item of a 3MF input is an operand of its own
    bool repairOperands = false; // --repair: an operand the rules refuse is repaired before the Boolean
    // repair: --weld D, --max-hole-edges N, --drop-small V
    double weldDistance = 0.0;
    std::uint64_t maximumHoleEdges = defaultMaximumHoleEdges;
    double dropSmallVolume = 0.0;
    // cut: --plane, --keep, --lay-flat
    CutOptions cut;
};

struct CommandLineParsing {
    enum class Outcome { Run, ShowHelp, ShowVersion, UsageError };
    Outcome outcome = Outcome::UsageError;
    CommandRequest request; // for Run
    QString text;           // the help text, or the usage error's one line
};

// Parses the arguments (the program name first, as QCoreApplication::arguments gives them).
// - Never exits the process and prints nothing; the caller shows `text`.
CommandLineParsing parseCommandLine(const QStringList& arguments);

} // namespace ZedirOruveved

/*
 * Turns the program's argument list into a CommandLineParsing that is either a request to run,
 * help text, a version request or a one-line usage error. parseCommandLine builds the option set
 * once and registers it with a QCommandLineParser. It then rejects parse errors and value options
 * given more than once, and answers --help and --version before looking for a command. Next it
 * fills the fields every command shares and passes the request to the builder for the Booleans,
 * for analyze or for repair. Each builder sets the kind, checks the input count, refuses options
 * of other commands, validates values and returns the first problem it meets as a usage error.
 */
#include "command_line.h"

#include "issue_listing.h"

#include "exchange/worker_protocol.h"
#include "mesh_files/mesh_file_format.h"

#include <QCommandLineParser>
#include <QLocale>

#include <cmath>
#include <utility>

namespace ZedirOruveved {
namespace {

// Set as the application description, so it heads the parser's help text; it has no placeholders
// and is shown verbatim.
const char* description = R"(Union, difference and intersection of closed triangle meshes, and their analysis.

  mesh-boolean union A B -o OUT         A united with B, written to OUT
  mesh-boolean difference A B -o OUT    A minus B, written to OUT
  mesh-boolean intersection A B -o OUT  the volume A and B share, written to OUT
  mesh-boolean analyze FILE             the analysis of FILE and its verdict
  mesh-boolean repair IN -o OUT         IN repaired, written to OUT if accepted

A Boolean takes more files too: union A B C ... unites them all, difference
A B C ... cuts all the others out of A, intersection A B C ... keeps what all
share; it runs as Booleans of two, each judged, and a refusal names its step.

Roles: in the reports and messages A is the "source"; B is the "additive" of a
union, the "passage" of a difference (the volume cut out of the source) and the
"clip" of an intersection.

Booleans, and the steps of a repair, run in an isolated worker process (the
MorvaneMeshBooleanWorker beside mesh-boolean) unless --in-process is given;
operands and results are analysed and judged, and nothing is written unless the
result is accepted. --repair repairs an operand the rules refuse before the
Boolean.)";

// The placeholders %1 to %7 are filled by helpText in this order: operand triangles, operand
// vertices, deadline in seconds, result triangles, result vertices, triangle ceiling, memory
// ceiling in MiB. QString::arg replaces the lowest-numbered placeholder on each call, so adding
// one here needs a matching arg call at the right place in helpText.
const char* limitsText = R"(
What a Boolean accepts:
  - each operand, and the result, must be one closed shell: watertight,
    consistently wound, without self-intersections; a result that falls apart
    into several shells (cutting a part in two, hollowing it) is refused unless
    --shells accepts solids of several shells: shells that do not touch, each
    wound to match its nesting (cavities inward)
  - the worker takes at most %1 triangles and %2 vertices in total (both
    operands together) and at most %3 s (--deadline), and returns a result of
    at most %4 triangles and %5 vertices: a larger result is refused (the
    report's cause says so); --max-triangles N raises the first limit up to
    %6 (vertices three times, results twice as many) and the worker's memory
    cap with it, --memory MiB raises the cap (512 to %7); --in-process has no
    such limits
  - the tolerances of the analysis are absolute, in the file's own unit:
    millimetres are expected (a model drawn in metres is judged too coarsely)

Examples:
  mesh-boolean difference part.stl hole.stl -o drilled.stl
  mesh-boolean union drilled.stl plate.obj -o printed.stl --json
  mesh-boolean analyze printed.stl --mark printed-marked.ply
  mesh-boolean difference part.stl shrunken.stl -o hollowed.stl --shells
  mesh-boolean difference bar.stl slab.stl -o piece.stl --shells --split
  mesh-boolean union plate.3mf --items -o merged.3mf
  mesh-boolean difference block.stl hole1.stl hole2.stl hole3.stl -o drilled.stl
)";

// Joined to the help text after the arg calls, so a percent sign here is never taken as a
// placeholder.
const char* exitCodeText = R"(
Exit codes:
  0  success: the Boolean's result was written; analyze: the mesh is accepted
  1  refused: the Boolean was refused or failed (the report says why);
     analyze: the acceptance rules reject the mesh
  2  the command line is wrong, or an output file is one of the inputs
     (nothing is read or written: no input is ever overwritten)
  3  an input file is missing, unreadable or not a mesh file
  4  an output file cannot be written (nothing partial is left behind)
  5  unexpected failure, such as exhausted memory
  128 + N  interrupted by signal N (SIGINT, SIGTERM, SIGHUP) during an isolated
     Boolean or repair: the worker is ended and its workspace removed

Mesh files: .stl (binary or ASCII), .obj, .off, .ply (ASCII or binary), .3mf
(the whole build, in the file's unit; a 3MF result keeps the source's unit).
With --json one JSON document goes to standard output (see the README); errors
go to standard error in one line, and nothing goes to standard output when a
file cannot be read or the command line is wrong.
)";

// Every option of mesh-boolean, each made once.
struct CommandLineOptions {
    // Options with a short and a long name (h/help, v/version, o/output) give the short name from
    // names().first() and the long one from names().last(). The messages that use last() therefore
    // say --output, not --o.
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Shows the version and the backend's version identity.")};
    // Used by the Booleans and repair. analyze refuses it, and a second -o is refused for every
    // command.
    QCommandLineOption output{{QStringLiteral("o"), QStringLiteral("output")},
                              QStringLiteral("Booleans: the result file (its extension names the format)."),
                              QStringLiteral("OUT")};
    QCommandLineOption json{QStringLiteral("json"),
                            QStringLiteral("Prints one JSON document instead of the text report.")};
    // The count shown in the description comes from defaultListedIssuesPerKind, so the help
    // follows that constant.
    QCommandLineOption allIssues{
        QStringLiteral("all-issues"),
        QStringLiteral("Lists every finding, not only the first %1 of each kind.").arg(defaultListedIssuesPerKind)};
    QCommandLineOption inProcess{QStringLiteral("in-process"),
                                 QStringLiteral("Booleans and repair: runs in this process, not in the worker.")};
    // The help names longestDeadlineMs as the default. workerOptionsProblem checks a given value
    // against the same two bounds.
    QCommandLineOption deadline{
        QStringLiteral("deadline"),
        QStringLiteral("Booleans and repair: the worker's deadline in ms, %1 to %2 (default %2).")
            .arg(shortestDeadlineMs)
            .arg(longestDeadlineMs),
        QStringLiteral("MS")};
    QCommandLineOption worker{QStringLiteral("worker"),
                              QStringLiteral("Booleans and repair: the worker executable to start."),
                              QStringLiteral("PATH")};
    QCommandLineOption maxTriangles{
        QStringLiteral("max-triangles"),
        QStringLiteral("Booleans: the triangles the worker takes, both operands together, %1 to %2 (default %1).")
            .arg(defaultWorkerTriangleLimit)
            .arg(workerTriangleCeiling),
        QStringLiteral("N")};
    // The shifts by 20 turn byte constants into MiB, truncating. The lower bound actually enforced
    // is computed in booleanRequest and can be higher when --max-triangles is given.
    QCommandLineOption memory{QStringLiteral("memory"),
                              QStringLiteral("Booleans: the worker's memory cap in MiB, %1 to %2 (default: 512, or "
                                             "what --max-triangles needs).")
                                  .arg(booleanMemoryLimitBytes >> 20)
                                  .arg(workerMemoryCeilingBytes >> 20),
                              QStringLiteral("MiB")};
    // The option is spelled --ascii on the command line but stored as request.text.
    QCommandLineOption text{QStringLiteral("ascii"),
                            QStringLiteral("Booleans: writes an STL or PLY result as text, not binary.")};
    QCommandLineOption mark{
        QStringLiteral("mark"),
        QStringLiteral("analyze: writes the mesh as a PLY file with faces coloured by the findings."),
        QStringLiteral("OUT.ply")};
    // parseCommandLine checks the .png ending for every command, before choosing the builder.
    QCommandLineOption picture{QStringLiteral("picture"),
                               QStringLiteral("Draws the mesh (analyze), the result or the refused operand (Booleans) "
                                              "in four views with the findings marked, as PNG."),
                               QStringLiteral("OUT.png")};
    QCommandLineOption noBoxIndex{
        QStringLiteral("no-box-index"),
        QStringLiteral("analyze: finds intersection candidates by a sweep, without the box index.")};
    QCommandLineOption maxTests{QStringLiteral("max-tests"),
                                QStringLiteral("analyze: the budget of exact intersection tests (default %1).")
                                    .arg(defaultMaximumIntersectionTests),
                                QStringLiteral("N")};
    // Read into acceptShells for every command. booleanRequest also requires it before --split is
    // allowed.
    QCommandLineOption shells{
        QStringLiteral("shells"),
        QStringLiteral("Accepts solids of several shells (hollowed, cut apart, parts that do not touch).")};
    QCommandLineOption weld{QStringLiteral("weld"),
                            QStringLiteral("repair: also welds vertices closer than D (in the file's unit)."),
                            QStringLiteral("D")};
    QCommandLineOption maxHoleEdges{QStringLiteral("max-hole-edges"),
                                    QStringLiteral("repair: fills holes of up to N edges, 1 to %1 (default %2).")
                                        .arg(maximumHoleEdgesCeiling)
                                        .arg(defaultMaximumHoleEdges),
                                    QStringLiteral("N")};
    QCommandLineOption dropSmall{QStringLiteral("drop-small"),
                                 QStringLiteral("repair: drops shells enclosing less than volume V."),
                                 QStringLiteral("V")};
    QCommandLineOption split{
        QStringLiteral("split"),
        QStringLiteral("Booleans: writes each outermost shell of the result, with its cavities, as its own "
                       "file OUT-1, OUT-2, ... (the number before the extension; a .3mf OUT: one package with an "
                       "object per piece), and removes the further pieces an earlier split of OUT left.")};
    QCommandLineOption repair{QStringLiteral("repair"),
                              QStringLiteral("Booleans: repairs an operand the acceptance rules refuse before the "
                                             "Boolean (as mesh-boolean repair does with its defaults).")};
    QCommandLineOption items{QStringLiteral("items"),
                             QStringLiteral("Booleans: makes each build item of a 3MF input an operand of its own.")};
};

// Registers every option and both positional arguments on the parser. The parser keeps references
// to the options, so they must outlive it, which parseCommandLine ensures by keeping both as
// locals.
void describeCommandLine(QCommandLineParser& parser, const CommandLineOptions& options)
{
    parser.setApplicationDescription(QLatin1String(description));
    // A word after a single dash is read as a long option, so -json means --json and -ov is not
    // split into -o and -v.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // An option left out of this list is unknown to the parser, so giving it fails parsing as an
    // unknown option.
    for (const QCommandLineOption* option :
         {&options.help,         &options.version,    &options.output,       &options.json,      &options.allIssues,
          &options.inProcess,    &options.deadline,   &options.worker,       &options.text,      &options.mark,
          &options.picture,      &options.noBoxIndex, &options.maxTests,     &options.shells,    &options.split,
          &options.items,        &options.weld,       &options.maxHoleEdges, &options.dropSmall, &options.repair,
          &options.maxTriangles, &options.memory})
        parser.addOption(*option);
    // Positional arguments only shape the help text; the parser enforces neither their presence
    // nor their count, which the builders check.
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("union, difference, intersection, analyze or repair."));
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("The input mesh files."),
                                 QStringLiteral("FILE..."));
}

// The parser's own help, then the limits with their numbers filled in, then the exit codes.
QString helpText(const QCommandLineParser& parser)
{
    // Counts with thousands separators, "50,000", whatever the user's locale.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // The cast to qulonglong selects the unsigned 64-bit overload of QLocale::toString. The
    // deadline is shown in whole seconds by integer division, so 90500 ms would read as 90.
    return parser.helpText() +
           QString::fromLatin1(limitsText)
               .arg(english.toString(static_cast<qulonglong>(McutWorkerProtocol::operandFaceLimit)))
               .arg(english.toString(static_cast<qulonglong>(McutWorkerProtocol::operandVertexLimit)))
               .arg(longestDeadlineMs / 1000)
               .arg(english.toString(static_cast<qulonglong>(McutWorkerProtocol::resultFaceLimit)))
               .arg(english.toString(static_cast<qulonglong>(McutWorkerProtocol::resultVertexLimit)))
               .arg(english.toString(static_cast<qulonglong>(workerTriangleCeiling)))
               .arg(english.toString(static_cast<qulonglong>(workerMemoryCeilingBytes >> 20))) +
           QLatin1String(exitCodeText);
}

// Only outcome and text are set; the request stays default-constructed and is not meant to be read
// for a usage error.
CommandLineParsing usageError(const QString& line)
{
    CommandLineParsing parsing;
    parsing.outcome = CommandLineParsing::Outcome::UsageError;
    parsing.text = line;
    return parsing;
}

// The parser's complaint in the words of the other usage errors: an unknown option by
// its name, anything else (a missing value) as the parser says it, each with "see --help".
QString parseErrorLine(const QCommandLineParser& parser)
{
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        QStringList spelled;
        for (const QString& name : unknown)
            spelled << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        return QStringLiteral("unknown option%1 %2; see --help")
            .arg(unknown.size() == 1 ? QString() : QStringLiteral("s"), spelled.join(QStringLiteral(", ")));
    }
    // The parser's sentence loses its final full stop and its first capital, so "Something wrong."
    // becomes "something wrong; see --help".
    QString text = parser.errorText();
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // Guards the text[0] access when the parser gives no text.
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text + QStringLiteral("; see --help");
}

// Wraps a finished request as the Run outcome, with no text.
CommandLineParsing runRequest(CommandRequest request)
{
    CommandLineParsing parsing;
    parsing.outcome = CommandLineParsing::Outcome::Run;
    parsing.request = std::move(request);
    return parsing;
}

// Returns a message for the first of --weld, --max-hole-edges and --drop-small that is set, or an
// empty string when none is. All three have a single name, so first() is the long name.
QString repairOptionOutsideRepair(const QCommandLineParser& parser, const CommandLineOptions& options,
                                  const QString& command)
{
    for (const QCommandLineOption* option : {&options.weld, &options.maxHoleEdges, &options.dropSmall}) {
        if (parser.isSet(*option))
            return QStringLiteral("--%1 belongs to repair, not to %2").arg(option->names().first(), command);
    }
    return {};
}

// --in-process, --worker and --deadline, for the commands that run a worker; an empty
// text when they are right, else the usage error.
QString workerOptionsProblem(const QCommandLineParser& parser, const CommandLineOptions& options,
                             CommandRequest& request)
{
    // These fields are written even when a problem is returned afterwards; callers drop the
    // request on any usage error.
    request.inProcess = parser.isSet(options.inProcess);
    request.workerProgram = parser.value(options.worker);
    // Catches --worker given an empty value, such as --worker= with nothing after the sign.
    if (parser.isSet(options.worker) && request.workerProgram.isEmpty())
        return QStringLiteral("--worker needs a path");
    if (parser.isSet(options.deadline)) {
        bool valid = false;
        // toInt fails on text that is not an integer or does not fit an int, and the range check
        // then bounds the value.
        const int value = parser.value(options.deadline).toInt(&valid);
        if (!valid || value < shortestDeadlineMs || value > longestDeadlineMs)
            return QStringLiteral("--deadline needs milliseconds from %1 to %2, got '%3'")
                .arg(shortestDeadlineMs)
                .arg(longestDeadlineMs)
                .arg(parser.value(options.deadline));
        // Without --deadline, deadlineMs keeps whatever value CommandRequest starts with.
        request.deadlineMs = value;
    }
    // This conflict is checked after the value, so "--deadline abc --in-process" reports the bad
    // number first.
    if (request.inProcess && (parser.isSet(options.deadline) || parser.isSet(options.worker)))
        return QStringLiteral("--deadline and --worker apply to the worker, not to --in-process");
    return {};
}

// A finite number, 0 or more, for --weld and --drop-small.
bool parseLength(const QString& text, double& value)
{
    bool valid = false;
    value = text.toDouble(&valid);
    return valid && std::isfinite(value) && value >= 0.0;
}

// repair: one input, an output with a known extension, and the options of the repair.
CommandLineParsing repairRequest(const QCommandLineParser& parser, const CommandLineOptions& options,
                                 CommandRequest request)
{
    request.kind = CommandKind::Repair;
    // Exactly one input; "repair a.stl b.stl -o c.stl" reports "got 2".
    if (request.inputs.size() != 1)
        return usageError(QStringLiteral("repair needs one input file, got %1").arg(request.inputs.size()));
    // An empty -o value counts as no output at all.
    if (!parser.isSet(options.output) || parser.value(options.output).isEmpty())
        return usageError(QStringLiteral("repair needs an output file: -o OUT"));
    // Options of analyze and of the Booleans that repair refuses outright. --mark and --ascii stay
    // allowed here.
    for (const QCommandLineOption* option : {&options.noBoxIndex, &options.maxTests, &options.split, &options.items,
                                             &options.repair, &options.maxTriangles, &options.memory}) {
        if (parser.isSet(*option))
            return usageError(QStringLiteral("--%1 does not belong to repair").arg(option->names().last()));
    }
    // Runs only after foreign options are refused, so those are reported before any worker
    // problem.
    if (const QString problem = workerOptionsProblem(parser, options, request); !problem.isEmpty())
        return usageError(problem);
    request.outputPath = parser.value(options.output);
    // An extension the format lookup does not know is refused before anything is read.
    if (!meshFileFormatFromPath(request.outputPath))
        return usageError(QStringLiteral("the output file '%1' needs the extension .stl, .obj, .off, .ply or .3mf")
                              .arg(request.outputPath));
    request.text = parser.isSet(options.text);
    request.markPath = parser.value(options.mark);
    // The mark file must have an extension the lookup maps to PLY.
    if (parser.isSet(options.mark) && meshFileFormatFromPath(request.markPath) != MeshFileFormat::Ply)
        return usageError(QStringLiteral("--mark writes a PLY file; give it a name ending in .ply"));
    // parseLength writes into the request field directly, so a valid value needs no extra copy.
    if (parser.isSet(options.weld) && !parseLength(parser.value(options.weld), request.weldDistance))
        return usageError(
            QStringLiteral("--weld needs a distance of 0 or more, got '%1'").arg(parser.value(options.weld)));
    if (parser.isSet(options.dropSmall) && !parseLength(parser.value(options.dropSmall), request.dropSmallVolume))
        return usageError(
            QStringLiteral("--drop-small needs a volume of 0 or more, got '%1'").arg(parser.value(options.dropSmall)));
    if (parser.isSet(options.maxHoleEdges)) {
        bool valid = false;
        const qulonglong value = parser.value(options.maxHoleEdges).toULongLong(&valid);
        // 0 is refused by the lower bound; the upper bound is maximumHoleEdgesCeiling.
        if (!valid || value < 1 || value > maximumHoleEdgesCeiling)
            return usageError(QStringLiteral("--max-hole-edges needs a count from 1 to %1, got '%2'")
                                  .arg(maximumHoleEdgesCeiling)
                                  .arg(parser.value(options.maxHoleEdges)));
        // Without the option, maximumHoleEdges keeps its default from CommandRequest.
        request.maximumHoleEdges = value;
    }
    return runRequest(std::move(request));
}

// union, difference and intersection: two inputs or more (one or more with --items), an
// output with a known extension, and the options of the Boolean.
CommandLineParsing booleanRequest(const QCommandLineParser& parser, const CommandLineOptions& options,
                                  const QString& command, CommandRequest request)
{
    // Any command other than union or difference becomes Intersection. parseCommandLine calls this
    // only for the three Boolean names.
    request.kind = command == QLatin1String("union")        ? CommandKind::Union
                   : command == QLatin1String("difference") ? CommandKind::Difference
                                                            : CommandKind::Intersection;
    request.split = parser.isSet(options.split);
    request.items = parser.isSet(options.items);
    // Without --shells a result is one shell, so a split would only rename the output.
    if (request.split && !parser.isSet(options.shells))
        return usageError(QStringLiteral("--split writes the pieces of a result of several shells, which only "
                                         "--shells accepts: add --shells; see --help"));
    // With --items a single file can be enough, because its build items become the operands.
    if (request.items && request.inputs.isEmpty())
        return usageError(QStringLiteral("%1 needs an input file, got none").arg(command));
    // Without --items, "union a.stl -o out.stl" gives "union needs two input files or more, got
    // 1".
    if (!request.items && request.inputs.size() < 2)
        return usageError(
            QStringLiteral("%1 needs two input files or more, got %2").arg(command).arg(request.inputs.size()));
    if (!parser.isSet(options.output) || parser.value(options.output).isEmpty())
        return usageError(QStringLiteral("%1 needs an output file: -o OUT").arg(command));
    // These options belong to analyze only; each has a single name, so first() is its long
    // spelling.
    for (const QCommandLineOption* option : {&options.mark, &options.noBoxIndex, &options.maxTests}) {
        if (parser.isSet(*option))
            return usageError(
                QStringLiteral("--%1 belongs to analyze, not to %2").arg(option->names().first(), command));
    }
    if (const QString problem = repairOptionOutsideRepair(parser, options, command); !problem.isEmpty())
        return usageError(problem);
    // The output extension is checked only after the option checks, so a misplaced option is
    // reported first.
    request.outputPath = parser.value(options.output);
    if (!meshFileFormatFromPath(request.outputPath))
        return usageError(QStringLiteral("the output file '%1' needs the extension .stl, .obj, .off, .ply or .3mf")
                              .arg(request.outputPath));
    request.text = parser.isSet(options.text);
    request.repairOperands = parser.isSet(options.repair);
    // Worker options are parsed before --max-triangles and --memory, so request.inProcess is known
    // for the conflict check at the end.
    if (const QString problem = workerOptionsProblem(parser, options, request); !problem.isEmpty())
        return usageError(problem);
    if (parser.isSet(options.maxTriangles)) {
        bool valid = false;
        const qulonglong value = parser.value(options.maxTriangles).toULongLong(&valid);
        // The limit can only rise: the smallest accepted value is the default limit itself.
        if (!valid || value < defaultWorkerTriangleLimit || value > workerTriangleCeiling)
            return usageError(QStringLiteral("--max-triangles needs a count from %1 to %2, got '%3'")
                                  .arg(defaultWorkerTriangleLimit)
                                  .arg(workerTriangleCeiling)
                                  .arg(parser.value(options.maxTriangles)));
        request.maxTriangles = value;
    }
    // Parsed after --max-triangles because the least memory depends on request.maxTriangles.
    if (parser.isSet(options.memory)) {
        bool valid = false;
        const qulonglong mebibytes = parser.value(options.memory).toULongLong(&valid);
        constexpr std::uint64_t mebibyte = std::uint64_t{1} << 20;
        // The least MiB is the larger of the default cap and the memory the triangle limit needs,
        // rounded up. 600 MiB plus one byte gives (bytes + 2^20 - 1) / 2^20 = 601.
        const std::uint64_t least =
            (std::max(booleanMemoryLimitBytes, workerMemoryFor(request.maxTriangles)) + mebibyte - 1) / mebibyte;
        if (!valid || mebibytes < least || mebibytes > (workerMemoryCeilingBytes >> 20))
            return usageError(QStringLiteral("--memory needs MiB from %1 to %2%3, got '%4'")
                                  .arg(least)
                                  .arg(workerMemoryCeilingBytes >> 20)
                                  .arg(request.maxTriangles != defaultWorkerTriangleLimit
                                           ? QStringLiteral(" for --max-triangles %1").arg(request.maxTriangles)
                                           : QString())
                                  .arg(parser.value(options.memory)));
        // mebibytes is at most the ceiling in MiB, so shifting it back to bytes stays within the
        // ceiling.
        request.memoryBytes = static_cast<std::uint64_t>(mebibytes) << 20;
    }
    // The conflict is checked after both values pass validation, so a bad value is reported ahead
    // of the conflict.
    if (request.inProcess && (parser.isSet(options.maxTriangles) || parser.isSet(options.memory)))
        return usageError(QStringLiteral("--max-triangles and --memory apply to the worker, not to --in-process"));
    return runRequest(std::move(request));
}

// analyze: one input and the options of the analysis.
CommandLineParsing analyzeRequest(const QCommandLineParser& parser, const CommandLineOptions& options,
                                  CommandRequest request)
{
    request.kind = CommandKind::Analyze;
    if (request.inputs.size() != 1)
        return usageError(QStringLiteral("analyze needs one input file, got %1").arg(request.inputs.size()));
    // These options belong to the Booleans or repair. last() names -o as --output in the message.
    for (const QCommandLineOption* option :
         {&options.output, &options.inProcess, &options.deadline, &options.worker, &options.text, &options.split,
          &options.items, &options.repair, &options.maxTriangles, &options.memory}) {
        if (parser.isSet(*option))
            return usageError(
                QStringLiteral("--%1 belongs to the Booleans, not to analyze").arg(option->names().last()));
    }
    // An empty markPath means no mark file is written.
    request.markPath = parser.value(options.mark);
    if (parser.isSet(options.mark) && meshFileFormatFromPath(request.markPath) != MeshFileFormat::Ply)
        return usageError(QStringLiteral("--mark writes a PLY file; give it a name ending in .ply"));
    // The three repair options are refused here with "analyze" named as the command.
    if (const QString problem = repairOptionOutsideRepair(parser, options, QStringLiteral("analyze"));
        !problem.isEmpty())
        return usageError(problem);
    request.disableBoxIndex = parser.isSet(options.noBoxIndex);
    if (parser.isSet(options.maxTests)) {
        bool valid = false;
        const qulonglong value = parser.value(options.maxTests).toULongLong(&valid);
        // A value starting with '-' is refused even when the conversion reports success, so only
        // plain non-negative counts pass.
        if (!valid || parser.value(options.maxTests).startsWith(QLatin1Char('-')))
            return usageError(
                QStringLiteral("--max-tests needs a count, got '%1'").arg(parser.value(options.maxTests)));
        // Without --max-tests, maximumIntersectionTests keeps its default from CommandRequest.
        request.maximumIntersectionTests = value;
    }
    return runRequest(std::move(request));
}

} // namespace

CommandLineParsing parseCommandLine(const QStringList& arguments)
{
    // The parser and options live only for this call; the result carries copied strings, not
    // references into them.
    QCommandLineParser parser;
    const CommandLineOptions options;
    describeCommandLine(parser, options);
    // parse, unlike QCommandLineParser::process, neither prints nor exits. Unknown options and
    // missing values come back here as a usage error.
    if (!parser.parse(arguments))
        return usageError(parseErrorLine(parser));
    // An option that takes a value names one file or one number: given twice, either
    // value could be the one meant.
    for (const QCommandLineOption* option :
         {&options.output, &options.deadline, &options.worker, &options.mark, &options.picture, &options.maxTests,
          &options.maxTriangles, &options.memory}) {
        // values returns every occurrence, so "-o a.stl -o b.stl" gives "--output is given 2 times
        // ('a.stl', 'b.stl'); give it once; see --help". The check runs before --help, so it
        // applies even when help is asked for.
        const QStringList values = parser.values(*option);
        if (values.size() > 1)
            return usageError(QStringLiteral("--%1 is given %2 times ('%3'); give it once; see --help")
                                  .arg(option->names().last())
                                  .arg(values.size())
                                  .arg(values.join(QStringLiteral("', '"))));
    }
    CommandLineParsing parsing;
    // Help wins over --version and needs no command; the text is built only in this case.
    if (parser.isSet(options.help)) {
        parsing.outcome = CommandLineParsing::Outcome::ShowHelp;
        parsing.text = helpText(parser);
        return parsing;
    }
    // Only the outcome is set; the version text is produced by the caller.
    if (parser.isSet(options.version)) {
        parsing.outcome = CommandLineParsing::Outcome::ShowVersion;
        return parsing;
    }
    // The first positional argument is the command and the rest are the inputs; options may be
    // mixed among them.
    QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return usageError(
            QStringLiteral("no command given (union, difference, intersection, analyze or repair); see --help"));
    const QString command = positional.takeFirst();
    CommandRequest request;
    request.inputs = positional;
    request.json = parser.isSet(options.json);
    // Checked for every command, case-insensitively, so view.PNG passes. An empty picturePath
    // means no picture.
    request.picturePath = parser.value(options.picture);
    if (parser.isSet(options.picture) && !request.picturePath.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        return usageError(QStringLiteral("--picture writes a PNG file; give it a name ending in .png"));
    request.allIssues = parser.isSet(options.allIssues);
    // Set for every command. analyze and repair read it as given, and booleanRequest also ties
    // --split to it.
    request.acceptShells = parser.isSet(options.shells);
    if (command == QLatin1String("union") || command == QLatin1String("difference") ||
        command == QLatin1String("intersection"))
        return booleanRequest(parser, options, command, std::move(request));
    if (command == QLatin1String("analyze"))
        return analyzeRequest(parser, options, std::move(request));
    if (command == QLatin1String("repair"))
        return repairRequest(parser, options, std::move(request));
    // Reached when the first positional word is none of the five commands; no file is looked at.
    return usageError(
        QStringLiteral("unknown command '%1' (union, difference, intersection, analyze or repair); see --help")
            .arg(command));
}

} // namespace ZedirOruveved

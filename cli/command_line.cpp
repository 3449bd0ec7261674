#include "command_line.h"

#include "mesh_files/mesh_file_format.h"

#include <QCommandLineParser>

namespace ZedirOruveved {
namespace {

const char* exitCodeText = R"(
Exit codes:
  0  success: the Boolean's result was written; analyze: the mesh is accepted
  1  refused: the Boolean was refused or failed (the report says why);
     analyze: the acceptance rules reject the mesh
  2  the command line is wrong
  3  an input file is missing, unreadable or not a mesh file
  4  an output file cannot be written (nothing partial is left behind)
  5  unexpected failure, such as exhausted memory

Mesh files: .stl (binary or ASCII), .obj, .off, .ply (ASCII or binary).
With --json one JSON document goes to standard output (see the README); errors
go to standard error in one line, and nothing goes to standard output when a
file cannot be read or the command line is wrong.
)";

CommandLineParsing usageError(const QString& line)
{
    CommandLineParsing parsing;
    parsing.outcome = CommandLineParsing::Outcome::UsageError;
    parsing.text = line;
    return parsing;
}

} // namespace

CommandLineParsing parseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Union and difference of closed triangle meshes, and their analysis.\n\n"
        "  mesh-boolean union A B -o OUT        A united with B, written to OUT\n"
        "  mesh-boolean difference A B -o OUT   A minus B, written to OUT\n"
        "  mesh-boolean analyze FILE            the analysis of FILE and its verdict\n\n"
        "Booleans run in an isolated worker process (the MorvaneMeshBooleanWorker\n"
        "beside mesh-boolean) unless --in-process is given; operands and results are\n"
        "analysed and judged, and nothing is written unless the result is accepted."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the version and the backend's version identity."));
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("union, difference: the result file (its extension names the format)."),
                                    QStringLiteral("OUT"));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Prints one JSON document instead of the text report."));
    const QCommandLineOption inProcess(QStringLiteral("in-process"),
                                       QStringLiteral("union, difference: runs the Boolean in this process, not in the worker."));
    const QCommandLineOption deadline(QStringLiteral("deadline"),
                                      QStringLiteral("union, difference: the worker's deadline in ms, 1 to 30000 (default 30000)."),
                                      QStringLiteral("MS"));
    const QCommandLineOption worker(QStringLiteral("worker"),
                                    QStringLiteral("union, difference: the worker executable to start."), QStringLiteral("PATH"));
    const QCommandLineOption text(QStringLiteral("ascii"),
                                  QStringLiteral("union, difference: writes an STL or PLY result as text, not binary."));
    const QCommandLineOption mark(QStringLiteral("mark"),
                                  QStringLiteral("analyze: writes the mesh as a PLY file with faces coloured by the findings."),
                                  QStringLiteral("OUT.ply"));
    const QCommandLineOption picture(QStringLiteral("picture"),
                                     QStringLiteral("Draws the mesh (analyze), the result or the refused operand (union, "
                                                    "difference) in four views with the findings marked, as PNG."),
                                     QStringLiteral("OUT.png"));
    const QCommandLineOption noBoxIndex(QStringLiteral("no-box-index"),
                                        QStringLiteral("analyze: finds intersection candidates by a sweep, without the box index."));
    const QCommandLineOption maxTests(QStringLiteral("max-tests"),
                                      QStringLiteral("analyze: the budget of exact intersection tests (default 20000000)."),
                                      QStringLiteral("N"));
    for (const QCommandLineOption& option : {help, version, output, json, inProcess, deadline, worker, text, mark, picture, noBoxIndex, maxTests})
        parser.addOption(option);
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("union, difference or analyze."));
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("The input mesh files."), QStringLiteral("FILE..."));

    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    CommandLineParsing parsing;
    if (parser.isSet(help)) {
        parsing.outcome = CommandLineParsing::Outcome::ShowHelp;
        parsing.text = parser.helpText() + QLatin1String(exitCodeText);
        return parsing;
    }
    if (parser.isSet(version)) {
        parsing.outcome = CommandLineParsing::Outcome::ShowVersion;
        return parsing;
    }
    QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return usageError(QStringLiteral("no command given (union, difference or analyze); see --help"));
    const QString command = positional.takeFirst();
    CommandRequest& request = parsing.request;
    request.inputs = positional;
    request.json = parser.isSet(json);
    request.picturePath = parser.value(picture);
    if (parser.isSet(picture) && !request.picturePath.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        return usageError(QStringLiteral("--picture writes a PNG file; give it a name ending in .png"));
    if (command == QLatin1String("union") || command == QLatin1String("difference")) {
        request.kind = command == QLatin1String("union") ? CommandKind::Union : CommandKind::Difference;
        if (positional.size() != 2)
            return usageError(QStringLiteral("%1 needs two input files, got %2").arg(command).arg(positional.size()));
        if (!parser.isSet(output) || parser.value(output).isEmpty())
            return usageError(QStringLiteral("%1 needs an output file: -o OUT").arg(command));
        for (const QCommandLineOption* option : {&mark, &noBoxIndex, &maxTests}) {
            if (parser.isSet(*option))
                return usageError(QStringLiteral("--%1 belongs to analyze, not to %2").arg(option->names().first(), command));
        }
        request.outputPath = parser.value(output);
        if (!meshFileFormatFromPath(request.outputPath))
            return usageError(QStringLiteral("the output file '%1' needs the extension .stl, .obj, .off or .ply").arg(request.outputPath));
        request.text = parser.isSet(text);
        request.inProcess = parser.isSet(inProcess);
        request.workerProgram = parser.value(worker);
        if (parser.isSet(worker) && request.workerProgram.isEmpty())
            return usageError(QStringLiteral("--worker needs a path"));
        if (parser.isSet(deadline)) {
            bool valid = false;
            const int value = parser.value(deadline).toInt(&valid);
            if (!valid || value < 1 || value > 30000)
                return usageError(QStringLiteral("--deadline needs milliseconds from 1 to 30000, got '%1'").arg(parser.value(deadline)));
            request.deadlineMs = value;
        }
        if (request.inProcess && (parser.isSet(deadline) || parser.isSet(worker)))
            return usageError(QStringLiteral("--deadline and --worker apply to the worker, not to --in-process"));
    } else if (command == QLatin1String("analyze")) {
        request.kind = CommandKind::Analyze;
        if (positional.size() != 1)
            return usageError(QStringLiteral("analyze needs one input file, got %1").arg(positional.size()));
        for (const QCommandLineOption* option : {&output, &inProcess, &deadline, &worker, &text}) {
            if (parser.isSet(*option))
                return usageError(QStringLiteral("--%1 belongs to union and difference, not to analyze").arg(option->names().last()));
        }
        request.markPath = parser.value(mark);
        if (parser.isSet(mark) && meshFileFormatFromPath(request.markPath) != MeshFileFormat::Ply)
            return usageError(QStringLiteral("--mark writes a PLY file; give it a name ending in .ply"));
        request.disableBoxIndex = parser.isSet(noBoxIndex);
        if (parser.isSet(maxTests)) {
            bool valid = false;
            const qulonglong value = parser.value(maxTests).toULongLong(&valid);
            if (!valid || parser.value(maxTests).startsWith(QLatin1Char('-')))
                return usageError(QStringLiteral("--max-tests needs a count, got '%1'").arg(parser.value(maxTests)));
            request.maximumIntersectionTests = value;
        }
    } else {
        return usageError(QStringLiteral("unknown command '%1' (union, difference or analyze); see --help").arg(command));
    }
    parsing.outcome = CommandLineParsing::Outcome::Run;
    return parsing;
}

} // namespace ZedirOruveved

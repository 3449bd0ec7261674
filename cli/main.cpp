// mesh-boolean: union and difference of mesh files through the Boolean service, and the
// analysis of a mesh file. Prints one report (text or JSON) on standard output and any
// problem as one line on standard error; the exit code says how it went (--help lists
// the codes). The report has standard output to itself: whatever else in the process
// prints there, such as a backend's notices, goes to the standard error stream.

#include "analyze_command.h"
#include "boolean_command.h"
#include "command_line.h"
#include "exit_codes.h"
#include "linked_backend.h"
#include "report_channel.h"
#include "report_stream.h"

#include "boolean/mesh_boolean_service.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>
#include <new>

namespace {

// Writes nothing when there is no stream (a process started without standard output).
void print(std::FILE* stream, const QString& text)
{
    if (stream == nullptr)
        return;
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char* argv[])
{
    using namespace ZedirOruveved;
    // Before anything runs that may print on standard output.
    std::FILE* const reportFile = ReportChannel::claimStandardOutput();
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mesh-boolean"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MORVANE_VERSION));
    try {
        const CommandLineParsing parsing = parseCommandLine(QCoreApplication::arguments());
        switch (parsing.outcome) {
        case CommandLineParsing::Outcome::ShowHelp:
            print(reportFile, parsing.text);
            return ExitCodes::success;
        case CommandLineParsing::Outcome::ShowVersion:
            print(reportFile, QStringLiteral("mesh-boolean %1, backend %2\n%3\n")
                                  .arg(QCoreApplication::applicationVersion(),
                                       McutMeshBooleanService().versionIdentity(), linkedBackendDescription()));
            return ExitCodes::success;
        case CommandLineParsing::Outcome::UsageError:
            print(stderr, QStringLiteral("mesh-boolean: %1\n").arg(parsing.text));
            return ExitCodes::usage;
        case CommandLineParsing::Outcome::Run:
            break;
        }
        // Without a standard output the report is kept and dropped.
        ReportStream report = reportFile != nullptr ? ReportStream(reportFile) : ReportStream();
        const CommandOutcome outcome = parsing.request.kind == CommandKind::Analyze
                                           ? runAnalyzeCommand(parsing.request, report)
                                           : runBooleanCommand(parsing.request, report);
        report.flush();
        print(stderr, outcome.standardError);
        return outcome.exitCode;
    } catch (const std::bad_alloc&) {
        print(stderr, QStringLiteral("mesh-boolean: out of memory\n"));
    } catch (const std::exception& exception) {
        print(stderr,
              QStringLiteral("mesh-boolean: unexpected failure: %1\n").arg(QString::fromLocal8Bit(exception.what())));
    }
    return ExitCodes::internal;
}

// mesh-boolean: union and difference of mesh files through the Boolean service, and the
// analysis of a mesh file. Prints one report (text or JSON) on standard output and any
// problem as one line on standard error; the exit code says how it went (--help lists
// the codes).

#include "analyze_command.h"
#include "boolean_command.h"
#include "command_line.h"
#include "exit_codes.h"
#include "report_stream.h"

#include "boolean/mesh_boolean_service.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>
#include <new>

namespace {

void print(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char* argv[])
{
    using namespace ZedirOruveved;
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mesh-boolean"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MORVANE_VERSION));
    try {
        const CommandLineParsing parsing = parseCommandLine(QCoreApplication::arguments());
        switch (parsing.outcome) {
        case CommandLineParsing::Outcome::ShowHelp:
            print(stdout, parsing.text);
            return ExitCodes::success;
        case CommandLineParsing::Outcome::ShowVersion:
            print(stdout, QStringLiteral("mesh-boolean %1, backend %2\n")
                              .arg(QCoreApplication::applicationVersion(), McutMeshBooleanService().versionIdentity()));
            return ExitCodes::success;
        case CommandLineParsing::Outcome::UsageError:
            print(stderr, QStringLiteral("mesh-boolean: %1\n").arg(parsing.text));
            return ExitCodes::usage;
        case CommandLineParsing::Outcome::Run:
            break;
        }
        ReportStream report(stdout);
        const CommandOutcome outcome = parsing.request.kind == CommandKind::Analyze
                                           ? runAnalyzeCommand(parsing.request, report)
                                           : runBooleanCommand(parsing.request, report);
        report.flush();
        print(stderr, outcome.standardError);
        return outcome.exitCode;
    } catch (const std::bad_alloc&) {
        print(stderr, QStringLiteral("mesh-boolean: out of memory\n"));
    } catch (const std::exception& exception) {
        print(stderr, QStringLiteral("mesh-boolean: unexpected failure: %1\n").arg(QString::fromLocal8Bit(exception.what())));
    }
    return ExitCodes::internal;
}

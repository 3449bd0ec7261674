// mesh-boolean: Booleans of mesh files through the Boolean service, cuts by a plane,
// repairs, and the analysis of a mesh file. Prints one report (text or JSON) on standard output and any
// problem as one line on standard error; the exit code says how it went (--help lists
// the codes). The report has standard output to itself: whatever else in the process
// prints there, such as a backend's notices, goes to the standard error stream.

#include "analyze_command.h"
#include "boolean_command.h"
#include "command_line.h"
#include "cut_command.h"
#include "exit_codes.h"
#include "linked_backend.h"
#include "progress_line.h"
#include "repair_command.h"
#include "report_channel.h"
#include "report_stream.h"

#include "boolean/mesh_boolean_service.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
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

// Whether the arguments ask for a picture. Text in a picture needs Qt's font database,
// which only a QGuiApplication brings; every other run keeps to the lighter
// QCoreApplication. The parser still judges the option itself.
bool asksForPicture(int argc, char* argv[])
{
    for (int index = 1; index < argc; ++index) {
        if (std::strncmp(argv[index], "--picture", 9) == 0 || std::strncmp(argv[index], "-picture", 8) == 0)
            return true;
    }
    return false;
}

// Qt's own warnings (a missing runtime directory, font configuration) are not ours to
// show: standard error carries the command's one-line problems alone.
void dropQtMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

int main(int argc, char* argv[])
{
    using namespace ZedirOruveved;
    // Before anything runs that may print on standard output.
    std::FILE* const reportFile = ReportChannel::claimStandardOutput();
    qInstallMessageHandler(dropQtMessage);
    std::unique_ptr<QCoreApplication> application;
    if (asksForPicture(argc, argv)) {
        // Pictures are drawn into images in memory: the platform without a display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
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
        CommandRequest request = parsing.request;
        request.showProgress = ProgressLine::standardErrorIsTerminal();
        // Without a standard output the report is kept and dropped.
        ReportStream report = reportFile != nullptr ? ReportStream(reportFile) : ReportStream();
        const CommandOutcome outcome = request.kind == CommandKind::Analyze  ? runAnalyzeCommand(request, report)
                                       : request.kind == CommandKind::Repair ? runRepairCommand(request, report)
                                       : request.kind == CommandKind::Cut    ? runCutCommand(request, report)
                                                                             : runBooleanCommand(request, report);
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

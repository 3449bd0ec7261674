// A stand-in for the worker that misbehaves on purpose, so the supervision can be shown
// the faults a real worker would only show by accident. It is started through a link
// named "standin-<mode>"; the mode picks the misbehaviour:
//   abort, segfault           crash
//   hang                      contain itself like the worker, then never end
//   blowup                    contain itself (to the cap "input.bin" asks for), then ask for
//                             memory until refused: exit 8, or 11 when refused well below
//                             that cap
//   exit-N                    end with code N and write nothing
//   silent                    end with 0 and write nothing
//   status-6, status-negative a head whose status is out of range
//   empty-mesh                status 0 with a mesh record of no vertices and no triangles
//   trailing-byte             a correct echo followed by one more byte
//   oversized                 an "output.bin" of 16 MiB and one byte
//   echo                      status 0 with the source operand as the produced mesh
//   echo-exit-5               the echo, then end with 5
//   slow-echo                 wait 400 ms, then the echo
//   noisy-echo                8 MiB on standard output and on standard error, then the echo
//   refuse                    status 2 with a non-ASCII message
//   workspace                 status 2 with the workspace path as the message
//   input-head                status 2 with the first six bytes of "input.bin" in hexadecimal
//   death-signal              status 2 with the death signal it found armed when it started,
//                             before containing itself ("none" when none)
#include "exchange/worker_protocol.h"
#include "worker/bounded_geometry_worker.h"

#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace ZedirOruveved;

namespace {

constexpr int unknownMode = 99;

void noCoreFiles()
{
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
}

bool writeHead(const QString& path, std::int32_t status, const QString& message, const QByteArray& tail = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QDataStream stream(&file);
    stream.setVersion(20);
    stream << std::int32_t{1} << status << message;
    stream.writeRawData(tail.constData(), static_cast<int>(tail.size()));
    return stream.status() == QDataStream::Ok && file.flush();
}

int echo(const QDir& workspace, int exitCode = 0)
{
    McutWorkerProtocol::WorkerInput input;
    if (McutWorkerProtocol::readInputFile(McutWorkerProtocol::inputFilePath(workspace), input) !=
        McutWorkerProtocol::InputReadOutcome::Read)
        return 4;
    MeshBooleanResult result;
    result.error = MeshBooleanError::None;
    result.mesh = input.source;
    result.message = "Echoed by the stand-in: \xc3\xbc";
    const QString output = McutWorkerProtocol::outputFilePath(workspace);
    return McutWorkerProtocol::writeOutputFile(output, result) == McutWorkerProtocol::WriteOutcome::Written ? exitCode
                                                                                                            : 7;
}

int blowUp(const QDir& workspace)
{
    // Uncapped (an AddressSanitizer build), asking for memory would take it from the machine.
    if (!BoundedGeometryWorker::memoryCapSupported())
        return 9;
    const std::uint64_t cap =
        McutWorkerProtocol::readInputLimits(McutWorkerProtocol::inputFilePath(workspace)).memoryBytes;
    if (!BoundedGeometryWorker::constrainChild(cap))
        return 2;
    constexpr std::size_t chunkBytes = std::size_t{64} << 20;
    std::vector<std::unique_ptr<char[]>> hoard;
    try {
        for (int chunk = 0; chunk < 256; ++chunk) // 256 × 64 MiB: beyond every cap
            hoard.emplace_back(new char[chunkBytes]);
    } catch (const std::bad_alloc&) {
        // The program and its libraries take less than 256 MiB of the cap.
        return hoard.size() * chunkBytes + (std::size_t{256} << 20) >= cap ? 8 : 11;
    }
    return 10; // the cap did not hold
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const QString name = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    const QString mode = name.startsWith(QStringLiteral("standin-")) ? name.mid(8) : QString();
    const QDir workspace(QString::fromLocal8Bit(argv[1]));
    const QString output = McutWorkerProtocol::outputFilePath(workspace);

    if (mode == QStringLiteral("abort")) {
        noCoreFiles();
        std::abort();
    }
    if (mode == QStringLiteral("segfault")) {
        noCoreFiles();
        // The default action, so that a build whose runtime catches the signal (the
        // sanitizers' handler turns it into exit 1) still dies by it as a crash does.
        struct sigaction defaultAction {};
        defaultAction.sa_handler = SIG_DFL;
        sigaction(SIGSEGV, &defaultAction, nullptr);
        std::raise(SIGSEGV);
        return unknownMode;
    }
    if (mode == QStringLiteral("hang")) {
        if (!BoundedGeometryWorker::constrainChild())
            return 2;
        for (;;)
            pause();
    }
    if (mode == QStringLiteral("blowup"))
        return blowUp(workspace);
    if (mode.startsWith(QStringLiteral("exit-")))
        return mode.mid(5).toInt();
    if (mode == QStringLiteral("silent"))
        return 0;
    if (mode == QStringLiteral("status-6"))
        return writeHead(output, 6, QStringLiteral("six")) ? 0 : 7;
    if (mode == QStringLiteral("status-negative"))
        return writeHead(output, -1, QStringLiteral("minus one")) ? 0 : 7;
    if (mode == QStringLiteral("empty-mesh"))
        return writeHead(output, 0, QString(), QByteArray(8, '\0')) ? 0 : 7;
    if (mode == QStringLiteral("trailing-byte")) {
        const int code = echo(workspace);
        QFile file(output);
        if (code != 0 || !file.open(QIODevice::Append))
            return 7;
        return file.write("x", 1) == 1 && file.flush() ? 0 : 7;
    }
    if (mode == QStringLiteral("oversized"))
        return writeHead(output, 0, QString(), QByteArray(16777216 - 12 + 1, '\0')) ? 0 : 7;
    if (mode == QStringLiteral("echo"))
        return echo(workspace);
    if (mode == QStringLiteral("echo-exit-5"))
        return echo(workspace, 5);
    if (mode == QStringLiteral("slow-echo")) {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        return echo(workspace);
    }
    if (mode == QStringLiteral("noisy-echo")) {
        // Far more than a pipe holds: a parent that captured and never read the streams
        // would block the worker here until its deadline.
        const std::string line(1023, 'x');
        for (int i = 0; i < 8192; ++i) {
            if (std::fprintf(stdout, "%s\n", line.c_str()) < 0 || std::fprintf(stderr, "%s\n", line.c_str()) < 0)
                return 7;
        }
        std::fflush(stdout);
        return echo(workspace);
    }
    if (mode == QStringLiteral("refuse"))
        return writeHead(output, 2, QStringLiteral("Boolean passage: r\u00e9fus\u00e9 \u2717")) ? 0 : 7;
    if (mode == QStringLiteral("input-head")) {
        QFile input(workspace.filePath(QStringLiteral("input.bin")));
        if (!input.open(QIODevice::ReadOnly))
            return 3;
        return writeHead(output, 2, QString::fromLatin1(input.read(6).toHex(' '))) ? 0 : 7;
    }
    if (mode == QStringLiteral("death-signal")) {
        int signal = 0;
        prctl(PR_GET_PDEATHSIG, &signal);
        return writeHead(output, 2, signal == 0 ? QStringLiteral("none") : QString::number(signal)) ? 0 : 7;
    }
    if (mode == QStringLiteral("workspace"))
        return writeHead(output, 2, workspace.absolutePath()) ? 0 : 7;
    return unknownMode;
}

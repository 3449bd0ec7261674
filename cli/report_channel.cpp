#include "report_channel.h"

#include <fcntl.h>
#include <unistd.h>

namespace ZedirOruveved::ReportChannel {

std::FILE* claimStandardOutput()
{
    std::fflush(stdout);
    // Above the three standard descriptors, so that it cannot be taken for one of them.
    const int reportDescriptor = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    // Descriptor 1 is pointed away even when there was no standard output: a file opened
    // later would otherwise receive descriptor 1 and with it whatever a backend prints.
    if (dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (nowhere >= 0 && nowhere != STDOUT_FILENO) {
            dup2(nowhere, STDOUT_FILENO);
            close(nowhere);
        }
    }
    if (reportDescriptor < 0)
        return nullptr;
    std::FILE* report = fdopen(reportDescriptor, "w");
    if (report == nullptr)
        close(reportDescriptor);
    return report;
}

} // namespace ZedirOruveved::ReportChannel

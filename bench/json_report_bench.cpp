// The analyze command's JSON report of a mesh with very many findings: 1,000,000
// triangles in 250,000 loose strips of four, so 1,500,000 open edges, every one of them
// listed (as with --all-issues). Measures the time to write the whole document to /dev/null and the peak
// resident memory above what the process held before (Qt allocates with malloc, which
// the heap counter does not see, so the kernel's high-water mark is read instead).

#include "cli/json_report.h"

#include "geometry/analyze_source.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

using namespace ZedirOruveved;

namespace {

// Strips of four triangles over six vertices, side by side, touching nothing: each strip
// has three inner edges and six open ones.
PrintMesh looseStrips(std::uint32_t strips)
{
    PrintMesh mesh;
    mesh.vertices.reserve(std::size_t{strips} * 6);
    mesh.triangles.reserve(std::size_t{strips} * 4);
    for (std::uint32_t s = 0; s < strips; ++s) {
        const double x = (s % 500) * 4.0;
        const double y = (s / 500) * 2.0;
        const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
        for (int column = 0; column < 3; ++column) {
            mesh.vertices.push_back({x + column, y, 0.0});
            mesh.vertices.push_back({x + column, y + 1.0, 0.0});
        }
        mesh.triangles.push_back({base, base + 2, base + 1});
        mesh.triangles.push_back({base + 1, base + 2, base + 3});
        mesh.triangles.push_back({base + 2, base + 4, base + 3});
        mesh.triangles.push_back({base + 3, base + 4, base + 5});
    }
    return mesh;
}

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
std::size_t statusKiB(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0)
            return std::stoul(line.substr(field.size() + 1));
    }
    return 0;
}

// Starts a new high-water mark of resident memory at the current resident size.
void resetResidentPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

const AnalyzeReport& manyFindings()
{
    static const std::unique_ptr<AnalyzeReport> report = [] {
        auto made = std::make_unique<AnalyzeReport>();
        made->input.path = QStringLiteral("strips.stl");
        made->analysis = analyzeSource(looseStrips(250000), MeshAnalysisOptions{});
        made->validation = validateBooleanOperand(made->analysis);
        made->timings.total = 1.0;
        made->issuesPerKind = allIssuesPerKind;
        return made;
    }();
    return *report;
}

void BM_AnalyzeJson1500kIssues(benchmark::State& state)
{
    const AnalyzeReport& report = manyFindings();
    std::FILE* devNull = std::fopen("/dev/null", "wb");
    std::size_t peak = 0;
    for (auto _ : state) {
        resetResidentPeak();
        const std::size_t mark = statusKiB("VmRSS");
        {
            ReportStream stream(devNull);
            writeAnalyzeReportJson(report, stream);
        }
        peak = std::max(peak, statusKiB("VmHWM") - mark);
    }
    std::fclose(devNull);
    ReportStream whole;
    writeAnalyzeReportJson(report, whole);
    state.counters["bytes"] = static_cast<double>(whole.collected().size());
    state.counters["issues"] = static_cast<double>(report.analysis.issues.size());
    state.counters["peakMiB"] = static_cast<double>(peak) / 1024.0;
}
BENCHMARK(BM_AnalyzeJson1500kIssues)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

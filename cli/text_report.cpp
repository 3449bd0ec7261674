/*
 * Renders the Boolean and analyze reports as plain text. Each report is built as rows of cells,
 * either a label column and a value column or the operand table's six columns, and table() pads
 * every column to its widest cell and joins the rows into indented lines. Helpers build the row
 * blocks for shells, findings, orientation and the picture, and format numbers, counts and times
 * the same way everywhere. booleanReportText writes a heading, the operand table and then a second
 * table of outcome lines; analyzeReportText writes one table of facts, findings, verdict and
 * hints. The public wrappers near the end let code outside this file use the table, label and
 * timing helpers.
 */
#include "text_report.h"

#include "enumerator_names.h"
#include "issue_listing.h"
#include "refusal_hint.h"
#include "repair_report.h"
#include "worker_failure.h"

#include "boolean/boolean_messages.h"
#include "boolean/mesh_boolean_service.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace ZedirOruveved {
namespace {

// Listed findings of one kind share a line up to this many; more go on further lines.
constexpr int examplesPerLine = 5;

QString number(double value)
{
    // 'g' with precision 8 keeps at most eight significant digits and switches to exponent form
    // for very large or very small values, so 12.3456789 prints as 12.345679.
    return QString::number(value, 'g', 8);
}

QString count(std::uint64_t value)
{
    return QString::number(value);
}

QString milliseconds(double value)
{
    // Always one decimal, so 12.34 gives "12.3 ms" and 50 gives "50.0 ms".
    return QString::number(value, 'f', 1) + QStringLiteral(" ms");
}

// Rows of cells, each column padded to its widest cell; numeric columns align right.
QString table(const std::vector<QStringList>& rows, const std::vector<bool>& rightAligned, const QString& indent)
{
    // Widths grow as rows are read, so rows may have different cell counts; a column's width is
    // the longest cell any row has in that column.
    std::vector<qsizetype> widths;
    for (const QStringList& row : rows) {
        for (qsizetype column = 0; column < row.size(); ++column) {
            if (static_cast<std::size_t>(column) >= widths.size())
                widths.push_back(0);
            widths[column] = std::max(widths[column], row[column].size());
        }
    }
    QString text;
    for (const QStringList& row : rows) {
        QString line = indent;
        for (qsizetype column = 0; column < row.size(); ++column) {
            // A column past the end of rightAligned counts as left-aligned, so an empty vector
            // makes the whole table left-aligned.
            const bool right = static_cast<std::size_t>(column) < rightAligned.size() && rightAligned[column];
            const bool last = column + 1 == row.size();
            // A left-aligned last cell is not padded, so lines carry no trailing spaces. With
            // widths 6 and 3, "source" left-aligned and "12" right-aligned give "source   12": the
            // cell, the two-space gap, then " 12".
            line += right ? row[column].rightJustified(widths[column])
                          : (last ? row[column] : row[column].leftJustified(widths[column]));
            if (!last)
                line += QStringLiteral("  ");
        }
        text += line + QLatin1Char('\n');
    }
    return text;
}

QString timingsText(const CommandTimings& timings)
{
    QStringList parts;
    // Pointers into timings let one loop name and format every phase. A phase with no value is
    // left out, so read 3.2 and total 50 alone give "read 3.2 ms, total 50.0 ms".
    const std::pair<const char*, const std::optional<double>*> entries[] = {
        {"read", &timings.read},       {"analysis", &timings.analysis}, {"boolean", &timings.boolean},
        {"picture", &timings.picture}, {"write", &timings.write},       {"total", &timings.total},
    };
    for (const auto& [name, value] : entries) {
        if (value->has_value())
            parts << QLatin1String(name) + QLatin1Char(' ') + milliseconds(**value);
    }
    return parts.join(QStringLiteral(", "));
}

// The file, with the build item an operand is made of (--items).
QString fileName(const InputFileReport& input)
{
    // An item of 0 shows the path alone; path a.3mf with item 2 gives "a.3mf item 2".
    return input.item == 0 ? input.path : QStringLiteral("%1 item %2").arg(input.path).arg(input.item);
}

QString fileLabel(const InputFileReport& input)
{
    QStringList notes;
    // An input with a unit gets its unit and build-item count. Only an input without a unit can
    // get the split-faces note, and that note appears only when some faces were split.
    if (input.unit)
        notes << QStringLiteral("unit %1, %2 build %3")
                     .arg(QLatin1String(lengthUnitName(*input.unit)))
                     .arg(input.buildItems)
                     .arg(input.buildItems == 1 ? QStringLiteral("item") : QStringLiteral("items"));
    else if (input.splitFaces != 0)
        notes << QStringLiteral("%1 faces split into triangles").arg(input.splitFaces);
    // Without a declared unit, the conversion note first says the input was taken as millimetres
    // and then names the unit it was converted to.
    if (input.convertedTo)
        notes << (input.unit ? QString() : QStringLiteral("no unit, taken as millimeter, ")) +
                     QStringLiteral("converted to %1").arg(QLatin1String(lengthUnitName(*input.convertedTo)));
    if (notes.isEmpty())
        return fileName(input);
    return fileName(input) + QStringLiteral(" (") + notes.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// The single-shell verdict, unless the multi-shell rule's is given.
QString verdictText(const MeshAnalysisResult& analysis, const std::optional<MeshValidationResult>& shown = std::nullopt)
{
    // Without a given verdict, the analysis is judged here by the single-shell rule of
    // validateBooleanOperand. A rejection shows the validator's message as it stands.
    const MeshValidationResult verdict = shown ? *shown : validateBooleanOperand(analysis);
    return verdict.code == MeshValidationCode::Accepted ? QStringLiteral("accepted")
                                                        : QString::fromStdString(verdict.message);
}

QStringList operandRow(const QString& role, const QString& file, const MeshAnalysisResult& analysis,
                       const std::optional<MeshValidationResult>& verdict = std::nullopt)
{
    // Six cells in the order of the operand table's header: role, file, vertices, triangles,
    // volume, verdict.
    return {role,
            file,
            count(analysis.vertexCount),
            count(analysis.triangleCount),
            number(analysis.volume),
            verdictText(analysis, verdict)};
}

QString operandRole(BooleanOperationKind operation)
{
    // Union falls through to the "additive" return after the switch, and so does any value outside
    // the enumeration.
    switch (operation) {
    case BooleanOperationKind::Union:
        break;
    case BooleanOperationKind::Difference:
        return QStringLiteral("passage");
    case BooleanOperationKind::Intersection:
        return QStringLiteral("clip");
    }
    return QStringLiteral("additive");
}

// One line per shell: its size, volume, winding and place in the nesting.
std::vector<QStringList> shellRows(const ShellStructure& structure)
{
    std::vector<QStringList> rows;
    const std::size_t total = structure.shells.size();
    for (std::size_t shell = 0; shell < total; ++shell) {
        const MeshShell& s = structure.shells[shell];
        // The depth parity decides the wording: depth 1 reads as a cavity in its parent, depth 2
        // as inside its parent, depth 3 as a cavity again.
        QString place;
        // Decided, touching shells have no nesting (as the JSON says: decided, depth 0).
        if (!structure.nestingDecided)
            place = QStringLiteral("nesting not decided");
        else if (structure.touchingFirst != 0)
            place = QStringLiteral("no nesting (shells touch)");
        else if (s.depth == 0)
            place = QStringLiteral("outermost");
        else if (s.depth % 2 == 1)
            place = QStringLiteral("cavity in shell %1").arg(s.parent);
        else
            place = QStringLiteral("inside shell %1").arg(s.parent);
        // Shells are counted from 1 in the text, e.g. "shell 2 of 3". A positive signed volume
        // reads as wound outward, and zero or a negative volume as wound inward.
        rows.push_back(
            {QString(),
             QStringLiteral("shell %1 of %2: %3 triangles, volume %4 (%5), %6")
                 .arg(shell + 1)
                 .arg(total)
                 .arg(s.triangleCount)
                 .arg(number(s.signedVolume),
                      s.signedVolume > 0 ? QStringLiteral("wound outward") : QStringLiteral("wound inward"), place)});
        if (!s.orientationConsistent)
            rows.back()[1] += QStringLiteral(", orientation inconsistent");
    }
    // The touching pair and the no-bounded-volume note follow all shell rows. When shells touch,
    // the volume note is not added.
    if (structure.touchingFirst != 0)
        rows.push_back({QString(), QStringLiteral("shells %1 and %2 touch or cross")
                                       .arg(structure.touchingFirst)
                                       .arg(structure.touchingSecond)});
    else if (structure.nestingDecided && !structure.boundsVolume)
        rows.push_back({QString(), QStringLiteral("the independent check finds no volume bounded by these shells")});
    // Only the first row gets the "shells" label, so the block reads as one labelled group; a
    // structure without shells yields no rows and no label.
    if (!rows.empty())
        rows.front()[0] = QStringLiteral("shells");
    return rows;
}

QString pointText(const Point& point)
{
    return QStringLiteral("(%1, %2, %3)").arg(number(point.x), number(point.y), number(point.z));
}

// A finding in a few words; a vertex with its place in the mesh.
QString issueExample(const MeshIssue& issue, const PrintMesh& mesh)
{
    // For vertex findings the index is checked against the vertex count before the mesh is read,
    // so an index outside the mesh still yields its number without coordinates.
    switch (issue.kind) {
    case MeshIssueKind::NonFiniteVertex:
    case MeshIssueKind::NonManifoldVertex:
        if (issue.first < mesh.vertices.size())
            return QStringLiteral("vertex %1 at %2").arg(issue.first).arg(pointText(mesh.vertices[issue.first]));
        return QStringLiteral("vertex %1").arg(issue.first);
    case MeshIssueKind::InvalidIndex:
    case MeshIssueKind::DegenerateTriangle:
        return QStringLiteral("triangle %1").arg(issue.first);
    case MeshIssueKind::DuplicateTriangle:
    case MeshIssueKind::SelfIntersection:
        return QStringLiteral("triangles %1 and %2").arg(issue.first).arg(issue.second);
    case MeshIssueKind::BoundaryEdge:
    case MeshIssueKind::NonManifoldEdge:
        return QStringLiteral("edge %1-%2").arg(issue.first).arg(issue.second);
    }
    // Reached only for a kind outside the enumeration, which yields an empty example.
    return {};
}

// The heading of one kind and its listed examples, a few to a line, then how many more
// there are.
void appendKindRows(std::vector<QStringList>& rows, const QString& heading, const QStringList& examples,
                    std::uint64_t counted)
{
    // The count of unlisted findings, e.g. 12 counted and 5 listed leave 7. This expects no more
    // examples than the counted total.
    const auto more = counted - static_cast<std::uint64_t>(examples.size());
    if (examples.isEmpty()) {
        rows.push_back({QString(), heading});
        return;
    }
    // 12 examples give three lines of 5, 5 and 2. The first two end with a comma, the last gets ",
    // and N more" when some were not listed, and continuation lines start with two spaces.
    for (qsizetype first = 0; first < examples.size(); first += examplesPerLine) {
        const bool last = first + examplesPerLine >= examples.size();
        QString line = (first == 0 ? heading + QStringLiteral(": ") : QStringLiteral("  ")) +
                       examples.mid(first, examplesPerLine).join(QStringLiteral(", "));
        if (!last)
            line += QLatin1Char(',');
        else if (more > 0)
            line += QStringLiteral(", and %1 more (--all-issues lists them)").arg(more);
        rows.push_back({QString(), line});
    }
}

std::vector<QStringList> findingRows(const MeshAnalysisResult& analysis, const PrintMesh& mesh,
                                     std::uint64_t issuesPerKind)
{
    struct Kind {
        MeshIssueKind kind;
        std::uint64_t counted;
        const char* one;
        const char* many;
    };
    // The array's order is the order of the kinds in the text. The examples array is indexed by
    // each kind's enumerator value, so every kind must convert to an index below 8.
    const std::array<Kind, 8> kinds = {{
        {MeshIssueKind::NonFiniteVertex, analysis.nonFiniteVertices, "non-finite vertex", "non-finite vertices"},
        {MeshIssueKind::InvalidIndex, analysis.invalidTriangles, "triangle with a corner past the vertices",
         "triangles with a corner past the vertices"},
        {MeshIssueKind::DegenerateTriangle, analysis.degenerateTriangles, "degenerate triangle",
         "degenerate triangles"},
        {MeshIssueKind::DuplicateTriangle, analysis.duplicateTriangles, "duplicate triangle", "duplicate triangles"},
        {MeshIssueKind::BoundaryEdge, analysis.boundaryEdges, "open edge", "open edges"},
        {MeshIssueKind::NonManifoldEdge, analysis.nonManifoldEdges, "non-manifold edge", "non-manifold edges"},
        {MeshIssueKind::NonManifoldVertex, analysis.nonManifoldVertices, "non-manifold vertex",
         "non-manifold vertices"},
        {MeshIssueKind::SelfIntersection, analysis.selfIntersections, "self-intersecting triangle pair",
         "self-intersecting triangle pairs"},
    }};
    std::array<QStringList, 8> examples;
    // Collects what forEachListedIssue yields for the per-kind limit; each example lands in the
    // list of its own kind, whatever order the issues come in.
    forEachListedIssue(analysis, issuesPerKind, [&](const MeshIssue& issue) {
        examples[static_cast<std::size_t>(issue.kind)] << issueExample(issue, mesh);
    });
    std::vector<QStringList> rows;
    for (const Kind& kind : kinds) {
        // Kinds with no findings get no row. The count chooses singular or plural, so the text
        // reads "1 open edge" or "3 open edges".
        if (kind.counted == 0)
            continue;
        appendKindRows(rows,
                       count(kind.counted) + QLatin1Char(' ') + QLatin1String(kind.counted == 1 ? kind.one : kind.many),
                       examples[static_cast<std::size_t>(kind.kind)], kind.counted);
    }
    // The budget note comes after all the kind rows.
    if (analysis.resourceLimitExceeded)
        rows.push_back({QString(), QStringLiteral("the self-intersection search stopped at its budget of tests")});
    // Even a clean mesh gets one row, so rows.front() below always exists.
    if (rows.empty())
        rows.push_back({QString(), QStringLiteral("none")});
    rows.front()[0] = QStringLiteral("findings");
    return rows;
}

// The input's extension, so the suggested output keeps its format.
QString repairedSuffix(const QString& path)
{
    // The dot must come after the last slash, so a dot in a folder name is ignored: "dir.v2/mesh"
    // gives ".stl" and "a/part.obj" gives ".obj".
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return dot > slash ? path.mid(dot) : QStringLiteral(".stl");
}

// `meshKeptByWorker`: the Boolean made a mesh that the worker refused and did not return.
QStringList pictureRow(const PictureReport& picture, bool meshKeptByWorker = false)
{
    // Checked in order: a written picture gives its path and what it shows. "none" means there was
    // no mesh to draw, worded by whether the worker kept it. Anything else means the file was not
    // written.
    if (picture.written)
        return {QStringLiteral("picture"), QStringLiteral("%1 (the %2)").arg(picture.path, picture.shows)};
    if (picture.shows == QLatin1String("none") && meshKeptByWorker)
        return {QStringLiteral("picture"), QStringLiteral("nothing (no mesh to draw: the worker returns no mesh with "
                                                          "its refusal; --in-process draws the refused result)")};
    if (picture.shows == QLatin1String("none"))
        return {QStringLiteral("picture"), QStringLiteral("nothing (no mesh to draw: the Boolean stopped before one)")};
    return {QStringLiteral("picture"), QStringLiteral("nothing (the file could not be written)")};
}

// "consistent", or how many faces are wound against their neighbours and which.
std::vector<QStringList> orientationRows(const AnalyzeReport& report)
{
    std::vector<QStringList> rows;
    if (report.analysis.orientationConsistent) {
        rows.push_back({QStringLiteral("orientation"), QStringLiteral("consistent")});
        return rows;
    }
    // The heading counts every flipped face, while the examples stop at issuesPerKind, and
    // appendKindRows adds "and N more" for the rest. With a limit of 0 only the heading appears.
    const std::uint64_t flipped = report.flippedFaces.size();
    QStringList examples;
    for (const std::uint64_t face : report.flippedFaces) {
        if (static_cast<std::uint64_t>(examples.size()) == report.issuesPerKind)
            break;
        examples << QStringLiteral("triangle %1").arg(face);
    }
    appendKindRows(rows,
                   QStringLiteral("inconsistent, %1 %2 wound against %3 neighbours")
                       .arg(flipped)
                       .arg(flipped == 1 ? QStringLiteral("face") : QStringLiteral("faces"),
                            flipped == 1 ? QStringLiteral("its") : QStringLiteral("their")),
                   examples, flipped);
    // appendKindRows leaves the label cell empty, so the first row takes "orientation" for the
    // whole block.
    rows.front()[0] = QStringLiteral("orientation");
    return rows;
}

} // namespace

// These wrappers make the file-local helpers usable outside this file, and their output is
// unchanged.
QString textTable(const std::vector<QStringList>& rows, const std::vector<bool>& rightAligned, const QString& indent)
{
    return table(rows, rightAligned, indent);
}

QString inputFileLabel(const InputFileReport& input)
{
    return fileLabel(input);
}

QString timingsLine(const CommandTimings& timings)
{
    return timingsText(timings);
}

QString writtenName(const BooleanReport& report)
{
    // No pieces gives the output path and one piece gives its path. Several give the first full
    // path and only the file name of the last, e.g. "/d/a1.stl to a3.stl".
    if (report.piecePaths.empty())
        return report.outputPath;
    if (report.piecePaths.size() == 1)
        return report.piecePaths.front();
    return QStringLiteral("%1 to %2").arg(report.piecePaths.front(), QFileInfo(report.piecePaths.back()).fileName());
}

QString booleanReportText(const BooleanReport& report)
{
    const MeshBooleanResult& result = report.result;
    // More than two inputs switch to numbered operand rows and add the "steps" line. With two
    // inputs, the report's source and operand fields fill the table.
    const bool many = report.inputs.size() > 2;
    QStringList names;
    for (const InputFileReport& input : report.inputs)
        names << fileName(input);
    // The last name is taken off, so three inputs read as "first, second and third". An empty
    // input list leaves both parts empty.
    const QString last = names.isEmpty() ? QString() : names.takeLast();
    QString text =
        QStringLiteral("%1 of %2 and %3, %4\n\n")
            .arg(QLatin1String(booleanOperationName(report.operation)), names.join(QStringLiteral(", ")), last,
                 report.isolated ? QStringLiteral("in the isolated worker") : QStringLiteral("in process"));
    std::vector<QStringList> operands{{QString(), QStringLiteral("file"), QStringLiteral("vertices"),
                                       QStringLiteral("triangles"), QStringLiteral("volume"),
                                       QStringLiteral("verdict")}};
    if (!many) {
        operands.push_back(operandRow(QStringLiteral("source"), fileLabel(report.source), report.sourceAnalysisShown,
                                      report.sourceVerdictShown));
        operands.push_back(operandRow(operandRole(report.operation), fileLabel(report.operand),
                                      report.operandAnalysisShown, report.operandVerdictShown));
    }
    // Many operands: numbered as the messages number them, each with its role.
    for (std::size_t k = 0; many && k < report.inputs.size() && k < report.inputAnalysesShown.size(); ++k) {
        const QString role = k == 0 ? QStringLiteral("source") : operandRole(report.operation);
        operands.push_back(operandRow(
            QStringLiteral("%1 %2").arg(k + 1).arg(role), fileLabel(report.inputs[k]), report.inputAnalysesShown[k],
            k < report.inputVerdictsShown.size() ? report.inputVerdictsShown[k] : std::nullopt));
    }
    // A result the service did not analyse has no row: an analysis in its initial state
    // would read as an empty mesh.
    if (report.resultAnalysed)
        operands.push_back(operandRow(QStringLiteral("result"),
                                      report.written ? writtenName(report) : QStringLiteral("-"), result.resultAnalysis,
                                      report.resultVerdictShown));
    // Counts and volume are right-aligned; role, file and verdict are left-aligned.
    text += table(operands, {false, false, true, true, true, false}, QStringLiteral("  "));

    std::vector<QStringList> lines;
    // --repair: each operand a repair was tried on, as the table numbers and names it.
    for (std::size_t k = 0; k < report.repairs.size() && k < report.inputs.size(); ++k) {
        // Entries without a repair are skipped, and entries beyond the inputs are never reached.
        if (!report.repairs[k])
            continue;
        const QString role = k == 0 ? QStringLiteral("source") : operandRole(report.operation);
        const QString who = many ? QStringLiteral("%1 %2").arg(k + 1).arg(role) : role;
        // The label reads "repaired" only when the repair reported no error; otherwise "repair"
        // introduces why it was not repaired.
        const bool repaired = report.repairs[k]->repair.error == RepairError::None;
        lines.push_back(
            {repaired ? QStringLiteral("repaired") : QStringLiteral("repair"),
             QStringLiteral("%1 %2: %3").arg(who, fileName(report.inputs[k]), operandRepairText(*report.repairs[k]))});
    }
    // A refusedStep of 0 means no step was refused; otherwise the line names it, e.g. "3 Booleans
    // of two, each judged; step 2 refused".
    if (many)
        lines.push_back({QStringLiteral("steps"),
                         report.refusedStep == 0 ? QStringLiteral("%1 Booleans of two, each judged").arg(report.steps)
                                                 : QStringLiteral("%1 Booleans of two, each judged; step %2 refused")
                                                       .arg(report.steps)
                                                       .arg(report.refusedStep)});
    if (result.error == MeshBooleanError::None) {
        lines.push_back(
            {QStringLiteral("outcome"), QStringLiteral("succeeded: ") + QString::fromStdString(result.message)});
        // When split pieces were written, every path is listed, and a 3MF package adds its piece
        // count. Otherwise the line gives the single output path or the failure note.
        if (report.written && !report.piecePaths.empty()) {
            QStringList paths;
            for (const QString& path : report.piecePaths)
                paths << path;
            QString written = paths.join(QStringLiteral(", "));
            if (report.packagedPieces != 0)
                written += QStringLiteral(" (%1 pieces, an object and a build item each)").arg(report.packagedPieces);
            lines.push_back({QStringLiteral("written"), written});
            if (!report.removedPieces.empty()) {
                QStringList removed;
                for (const QString& path : report.removedPieces)
                    removed << path;
                lines.push_back({QStringLiteral("removed"),
                                 removed.join(QStringLiteral(", ")) + QStringLiteral(" (left by an earlier split)")});
            }
        } else {
            lines.push_back(
                {QStringLiteral("written"),
                 report.written ? report.outputPath : QStringLiteral("nothing (the file could not be written)")});
        }
        if (report.resultShells) {
            for (QStringList& row : shellRows(*report.resultShells))
                lines.push_back(std::move(row));
        }
    } else {
        // A Boolean that leaves nothing says so first, whatever the backend answered.
        const std::optional<QString> empty = nothingLeft(report);
        const QString message = QString::fromStdString(result.message);
        lines.push_back(
            {QStringLiteral("outcome"), QStringLiteral("refused (%1): %2")
                                            .arg(QLatin1String(meshBooleanErrorName(result.error)),
                                                 empty ? QStringLiteral("%1 (%2)").arg(*empty, message) : message)});
        // The cause line appears only when workerFailureCause finds one for this result under the
        // report's limits.
        if (const std::optional<WorkerFailureCause> cause = workerFailureCause(result, report.limits))
            lines.push_back({QStringLiteral("cause"), cause->text});
        lines.push_back({QStringLiteral("written"), QStringLiteral("nothing")});
        const QString tryThis = refusalHint(report);
        // The "try" row is added only when refusalHint has something to suggest.
        if (!tryThis.isEmpty())
            lines.push_back({QStringLiteral("try"), tryThis});
    }
    if (!report.picture.path.isEmpty()) {
        // The worker note applies only to an isolated run refused because its result mesh was
        // rejected. Only then did a mesh exist that the worker did not return.
        const bool meshKeptByWorker = report.isolated && result.error == MeshBooleanError::ResultRejected &&
                                      refusedMesh(result) == BooleanMessages::RejectedMesh::Result;
        lines.push_back(pictureRow(report.picture, meshKeptByWorker));
    }
    lines.push_back({QStringLiteral("time"), timingsText(report.timings)});
    // The outcome lines form a second table after a blank line, and none of its columns is
    // right-aligned.
    text += QLatin1Char('\n') + table(lines, {}, QStringLiteral("  "));
    return text;
}

QString analyzeReportText(const AnalyzeReport& report)
{
    const MeshAnalysisResult& analysis = report.analysis;
    QString text = QStringLiteral("analysis of %1\n\n").arg(fileLabel(report.input));
    std::vector<QStringList> lines{
        {QStringLiteral("vertices"), count(analysis.vertexCount)},
        {QStringLiteral("triangles"), count(analysis.triangleCount)},
        {QStringLiteral("components"), count(analysis.components)},
        {QStringLiteral("volume"),
         QStringLiteral("%1 (signed %2)").arg(number(analysis.volume), number(analysis.signedVolume))},
        {QStringLiteral("bounds"), analysis.bounds.valid ? pointText(analysis.bounds.minimum) + QStringLiteral(" to ") +
                                                               pointText(analysis.bounds.maximum)
                                                         : QStringLiteral("none (no finite vertex)")},
    };
    for (QStringList& row : orientationRows(report))
        lines.push_back(std::move(row));
    if (report.shells) {
        for (QStringList& row : shellRows(*report.shells))
            lines.push_back(std::move(row));
    }
    for (QStringList& row : findingRows(analysis, report.mesh, report.issuesPerKind))
        lines.push_back(std::move(row));
    // On rejection, the verdict row names the validation code and then its message.
    const bool accepted = report.validation.code == MeshValidationCode::Accepted;
    lines.push_back(
        {QStringLiteral("verdict"), accepted ? QStringLiteral("accepted")
                                             : QStringLiteral("rejected (%1): %2")
                                                   .arg(QLatin1String(meshValidationCodeName(report.validation.code)),
                                                        QString::fromStdString(report.validation.message))});
    // A component-count rejection suggests the shells hint unless shells were already accepted.
    // Otherwise a repair is suggested for the codes repairHelps names, and the output keeps the
    // input's extension: part.obj gives "-o REPAIRED.obj".
    if (!report.acceptShells && report.validation.code == MeshValidationCode::ComponentCount)
        lines.push_back({QStringLiteral("try"), shellsHint()});
    else if (repairHelps(report.validation.code))
        lines.push_back(
            {QStringLiteral("try"), QStringLiteral("mesh-boolean repair %1 -o REPAIRED%2 (welds, removes bad "
                                                   "faces, fills holes, orients, resolves overlaps)")
                                        .arg(report.input.path, repairedSuffix(report.input.path))});
    if (!report.markPath.isEmpty()) {
        if (report.marked) {
            lines.push_back({QStringLiteral("marked"), report.markPath});
            // Every face mark except InvalidIndex is explained by its colour. Faces with a corner
            // past the vertices are counted on a line of their own when there are any.
            for (const FaceMark mark : allFaceMarks) {
                if (mark != FaceMark::InvalidIndex)
                    lines.push_back({QString(), QLatin1String(faceMarkColourName(mark)) + QStringLiteral(": ") +
                                                    QLatin1String(faceMarkMeaning(mark))});
            }
            if (report.unmarkedFaces > 0)
                lines.push_back(
                    {QString(),
                     QStringLiteral("%1 faces with a corner past the vertices left out").arg(report.unmarkedFaces)});
        } else {
            lines.push_back({QStringLiteral("marked"), QStringLiteral("nothing (the file could not be written)")});
        }
    }
    if (!report.picture.path.isEmpty())
        lines.push_back(pictureRow(report.picture));
    lines.push_back({QStringLiteral("time"), timingsText(report.timings)});
    text += table(lines, {}, QStringLiteral("  "));
    return text;
}

QString findingsText(const MeshAnalysisResult& analysis, const PrintMesh& mesh, std::uint64_t issuesPerKind)
{
    // Only the findings block, with the same two-space indent as in the full report.
    return table(findingRows(analysis, mesh, issuesPerKind), {}, QStringLiteral("  "));
}

} // namespace ZedirOruveved

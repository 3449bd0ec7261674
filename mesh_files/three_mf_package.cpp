/*
 * Reads a 3MF package from memory in three steps. It opens the zip archive, streams "_rels/.rels"
 * through RelationshipsReading to learn the start part's name, then streams that part through
 * ThreeMfModelParser and moves out its model. Each step runs only when the one before it left no
 * problem, and the first problem found becomes the reading's problem, with the model left empty.
 */
#include "three_mf_package.h"

#include "guarded_xml.h"
#include "three_mf_model_parsing.h"
#include "zip_archive.h"

#include <QXmlStreamReader>

namespace ZedirOruveved {
namespace {

const std::string relationshipsPart = "_rels/.rels";
constexpr QLatin1StringView relationshipsNamespace("http://schemas.openxmlformats.org/package/2006/relationships");
constexpr QLatin1StringView startPartType("http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel");

// The package relationships, read as they stream, down to the start part's name.
struct RelationshipsReading {
    // Qt's stream reader keeps its place across addData calls, so each chunk resumes where the
    // last one stopped; depth carries the element nesting between chunks for the guarded XML
    // check.
    QXmlStreamReader reader;
    int depth = 0;
    std::string startPart;

    std::string feed(std::string_view chunk)
    {
        reader.addData(QByteArray(chunk.data(), static_cast<qsizetype>(chunk.size())));
        for (;;) {
            const QXmlStreamReader::TokenType token = reader.readNext();
            if (std::string problem = guardedXmlTokenProblem(reader, depth); !problem.empty())
                return relationshipsPart + " line " + std::to_string(reader.lineNumber()) + ": " + problem;
            // Invalid comes back when the bytes added so far are used up mid-document, which ends
            // this chunk's work; EndDocument ends the part.
            if (token == QXmlStreamReader::Invalid || token == QXmlStreamReader::EndDocument)
                return {};
            // Once a start part is known, every later Relationship is passed over, so the first
            // one of the 3D model type wins.
            if (token != QXmlStreamReader::StartElement || !startPart.empty() ||
                reader.namespaceUri() != relationshipsNamespace || reader.name() != QLatin1StringView("Relationship"))
                continue;
            QStringView type;
            QStringView target;
            for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                if (attribute.name() == QLatin1StringView("Type"))
                    type = attribute.value();
                else if (attribute.name() == QLatin1StringView("Target"))
                    target = attribute.value();
            }
            if (type != startPartType)
                continue;
            // Zip entry names carry no leading slash, so "/3D/3dmodel.model" is looked up as
            // "3D/3dmodel.model".
            if (target.startsWith(u'/'))
                target = target.mid(1);
            if (target.isEmpty())
                return relationshipsPart + " names an empty start part";
            startPart = target.toString().toStdString();
        }
    }
};

} // namespace

ThreeMfPackageReading readThreeMfPackage(std::string_view bytes)
{
    ThreeMfPackageReading reading;
    const ZipArchive archive = openZipArchive(bytes);
    if (!archive.handle) {
        reading.problem = archive.problem;
        return reading;
    }
    // Checked before streaming so that an archive without the relationships part is refused as no
    // 3MF package, with a problem that names the part.
    if (!zipEntryExists(archive, relationshipsPart)) {
        reading.problem = "not a 3MF package (it has no " + relationshipsPart + ")";
        return reading;
    }
    RelationshipsReading relationships;
    if (std::string problem = streamZipEntry(archive, relationshipsPart,
                                             [&](std::string_view chunk) { return relationships.feed(chunk); });
        !problem.empty()) {
        reading.problem = std::move(problem);
        return reading;
    }
    if (relationships.startPart.empty()) {
        reading.problem = "not a 3MF package (" + relationshipsPart + " names no 3D model part)";
        return reading;
    }
    ThreeMfModelParser parser(relationships.startPart);
    std::string problem =
        streamZipEntry(archive, relationships.startPart, [&](std::string_view chunk) { return parser.feed(chunk); });
    // finish runs only once every chunk was fed without a problem; it is what reports a model
    // document that stops before its end.
    if (problem.empty())
        problem = parser.finish();
    if (!problem.empty()) {
        reading.problem = std::move(problem);
        return reading;
    }
    reading.model = std::move(parser.model());
    return reading;
}

} // namespace ZedirOruveved

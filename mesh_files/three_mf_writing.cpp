#include "three_mf_writing.h"

#include "zip_archive.h"

#include <QBuffer>
#include <QXmlStreamWriter>

#include <charconv>
#include <cmath>

namespace ZedirOruveved {
namespace {

const char* const contentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
    " <Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n"
    " <Default Extension=\"model\" ContentType=\"application/vnd.ms-package.3dmanufacturing-3dmodel+xml\"/>\n"
    "</Types>\n";

const char* const relationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
    " <Relationship Target=\"/3D/3dmodel.model\" Id=\"rel0\" "
    "Type=\"http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\"/>\n"
    "</Relationships>\n";

// The shortest text that reads back to `value` (finite values only).
QString shortestText(double value)
{
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return QString::fromLatin1(text, error == std::errc() ? end - text : 0);
}

QString indexText(std::uint32_t value)
{
    char text[16];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return QString::fromLatin1(text, error == std::errc() ? end - text : 0);
}

QByteArray modelBytes(const std::vector<const PrintMesh*>& objects, LengthUnit unit)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(1);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("model"));
    writer.writeAttribute(QStringLiteral("unit"), QLatin1StringView(lengthUnitName(unit)));
    writer.writeDefaultNamespace(QStringLiteral("http://schemas.microsoft.com/3dmanufacturing/core/2015/02"));
    writer.writeStartElement(QStringLiteral("resources"));
    const QString vertex = QStringLiteral("vertex");
    const QString x = QStringLiteral("x");
    const QString y = QStringLiteral("y");
    const QString z = QStringLiteral("z");
    const QString triangle = QStringLiteral("triangle");
    const QString v1 = QStringLiteral("v1");
    const QString v2 = QStringLiteral("v2");
    const QString v3 = QStringLiteral("v3");
    for (std::size_t object = 0; object < objects.size(); ++object) {
        const PrintMesh& mesh = *objects[object];
        writer.writeStartElement(QStringLiteral("object"));
        writer.writeAttribute(QStringLiteral("id"), indexText(static_cast<std::uint32_t>(object + 1)));
        writer.writeAttribute(QStringLiteral("type"), QStringLiteral("model"));
        writer.writeStartElement(QStringLiteral("mesh"));
        writer.writeStartElement(QStringLiteral("vertices"));
        for (const Point& point : mesh.vertices) {
            writer.writeEmptyElement(vertex);
            writer.writeAttribute(x, shortestText(point.x));
            writer.writeAttribute(y, shortestText(point.y));
            writer.writeAttribute(z, shortestText(point.z));
        }
        writer.writeEndElement();
        writer.writeStartElement(QStringLiteral("triangles"));
        for (const Triangle& corners : mesh.triangles) {
            writer.writeEmptyElement(triangle);
            writer.writeAttribute(v1, indexText(corners[0]));
            writer.writeAttribute(v2, indexText(corners[1]));
            writer.writeAttribute(v3, indexText(corners[2]));
        }
        writer.writeEndElement(); // triangles
        writer.writeEndElement(); // mesh
        writer.writeEndElement(); // object
    }
    writer.writeEndElement(); // resources
    writer.writeStartElement(QStringLiteral("build"));
    for (std::size_t object = 0; object < objects.size(); ++object) {
        writer.writeEmptyElement(QStringLiteral("item"));
        writer.writeAttribute(QStringLiteral("objectid"), indexText(static_cast<std::uint32_t>(object + 1)));
    }
    writer.writeEndElement(); // build
    writer.writeEndElement(); // model
    writer.writeEndDocument();
    return bytes;
}

} // namespace

QByteArray threeMfBytes(const std::vector<const PrintMesh*>& objects, LengthUnit unit, std::string& problem)
{
    for (const PrintMesh* object : objects) {
        const PrintMesh& mesh = *object;
        for (const Triangle& triangle : mesh.triangles) {
            for (const std::uint32_t corner : triangle) {
                if (corner >= mesh.vertices.size()) {
                    problem = "mesh has a corner index past its vertices";
                    return {};
                }
            }
        }
        for (const Point& point : mesh.vertices) {
            if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) {
                problem = "mesh has a coordinate that is not finite, which 3MF cannot hold";
                return {};
            }
        }
    }
    const std::vector<ZipPart> parts = {
        {"[Content_Types].xml", QByteArray(contentTypes), true},
        {"_rels/.rels", QByteArray(relationships), true},
        {"3D/3dmodel.model", modelBytes(objects, unit), true},
    };
    return zipArchiveBytes(parts, problem);
}

QByteArray threeMfBytes(const PrintMesh& mesh, LengthUnit unit, std::string& problem)
{
    return threeMfBytes(std::vector<const PrintMesh*>{&mesh}, unit, problem);
}

} // namespace ZedirOruveved

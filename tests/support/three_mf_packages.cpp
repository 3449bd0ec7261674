/*
 * Builds 3MF packages as zip bytes for the reader's tests. Model XML is composed from strings by
 * meshObject(), componentObject() and model(), then wrapped with the fixed content-types and
 * relationships parts and zipped by zipArchiveBytes. streamedPackage() instead writes the zip
 * records by hand, moving CRC and sizes into a data descriptor after each entry. hostileCases()
 * starts from a unit-cube model and derives damaged or hostile packages. It does this either by
 * replacing text in the XML or by rewriting little-endian fields of zip records after zipping.
 * Each case is paired with text the reader's refusal is expected to contain.
 */
#include "three_mf_packages.h"

#include "mesh_files/zip_archive.h"

#include "test_meshes.h"

#include <charconv>
#include <utility>

namespace ZedirOruveved::ThreeMfPackages {
namespace {

// These two parts go into every package here: content types by file extension, and the root
// relationship pointing at /3D/3dmodel.model.
const std::string contentTypes =
    R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="model" ContentType="application/vnd.ms-package.3dmanufacturing-3dmodel+xml"/></Types>)";
const std::string relationships =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Target="/3D/3dmodel.model" Id="rel0" Type="http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel"/>)"
    R"(</Relationships>)";

QByteArray bytesOf(const std::string& text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

QByteArray zipOf(std::vector<ZipPart> parts)
{
    std::string problem;
    // Any problem text the zipper reports is discarded here.
    return zipArchiveBytes(parts, problem);
}

// A cube model with `attribute` replaced by `replacement` in its text.
std::string cubeWith(const std::string& attribute, const std::string& replacement)
{
    std::string text = model("<resources>" + meshObject(1, TestMeshes::unitCube()) +
                             R"(</resources><build><item objectid="1"/></build>)");
    // Only the first occurrence is replaced, and an attribute that is not found leaves the model
    // unchanged. An empty attribute is found at 0 and replaced by nothing, so cubeWith("", "") is
    // the plain cube.
    const std::size_t at = text.find(attribute);
    if (at != std::string::npos)
        text.replace(at, attribute.size(), replacement);
    return text;
}

// `bytes` with the little-endian field at `offset` of every record with `signature` set to `value`.
QByteArray patched(QByteArray bytes, const char* signature, int offset, int width, std::uint32_t value)
{
    // The next search starts at at + 4, past the signature just found, and every match is patched.
    // With value 4000 (0x0FA0) and width 2, the bytes A0 then 0F are written.
    for (qsizetype at = bytes.indexOf(signature); at >= 0; at = bytes.indexOf(signature, at + 4)) {
        for (int k = 0; k < width; ++k)
            bytes[at + offset + k] = static_cast<char>((value >> (8 * k)) & 0xFF);
    }
    return bytes;
}

// `bytes` with the size field at `offset` of the model's header with `signature` (its name
// at `nameOffset`) set to `value`.
QByteArray patchedModelEntry(QByteArray bytes, const char* signature, int nameOffset, int offset, std::uint32_t value)
{
    for (qsizetype at = bytes.indexOf(signature); at >= 0; at = bytes.indexOf(signature, at + 4)) {
        // Only the header whose name at nameOffset is the model part is changed; the other two
        // parts keep their fields.
        if (bytes.mid(at + nameOffset, 16) != "3D/3dmodel.model")
            continue;
        for (int k = 0; k < 4; ++k)
            bytes[at + offset + k] = static_cast<char>((value >> (8 * k)) & 0xFF);
    }
    return bytes;
}

// Little-endian fields of zip records.
void appendLittleEndian(QByteArray& bytes, std::uint32_t value, int width)
{
    for (int k = 0; k < width; ++k)
        bytes.append(static_cast<char>((value >> (8 * k)) & 0xFF));
}

std::uint32_t crc32Of(const QByteArray& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Raw deflate data: qCompress gives a 4-byte length and a zlib stream (2-byte header,
// 4-byte checksum at the end) around it.
QByteArray rawDeflate(const QByteArray& bytes)
{
    const QByteArray zlib = qCompress(bytes, 9);
    return zlib.mid(6, zlib.size() - 10);
}

std::string withObjects(const std::string& resources, const std::string& build)
{
    return model("<resources>" + resources + "</resources><build>" + build + "</build>");
}

std::string componentObject(std::uint32_t id, const std::vector<std::uint32_t>& parts)
{
    // Components carry no transform, so all placements of a part coincide.
    std::string text = "<object id=\"" + std::to_string(id) + "\"><components>";
    for (const std::uint32_t part : parts)
        text += "<component objectid=\"" + std::to_string(part) + "\"/>";
    return text + "</components></object>";
}

} // namespace

std::string exact(double value)
{
    char text[32];
    // to_chars without a format writes the shortest text that reads back to the same double, so
    // coordinates survive the XML exactly; 32 characters hold any double.
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return std::string(text, end);
}

std::string meshObject(std::uint32_t id, const PrintMesh& mesh)
{
    // Triangle indices are written as the mesh holds them, counting from 0 within this object's
    // vertices.
    std::string text = "<object id=\"" + std::to_string(id) + "\" type=\"model\"><mesh><vertices>";
    for (const Point& p : mesh.vertices)
        text += "<vertex x=\"" + exact(p.x) + "\" y=\"" + exact(p.y) + "\" z=\"" + exact(p.z) + "\"/>";
    text += "</vertices><triangles>";
    for (const Triangle& t : mesh.triangles)
        text += "<triangle v1=\"" + std::to_string(t[0]) + "\" v2=\"" + std::to_string(t[1]) + "\" v3=\"" +
                std::to_string(t[2]) + "\"/>";
    return text + "</triangles></mesh></object>";
}

std::string model(const std::string& content, const std::string& modelAttributes)
{
    // modelAttributes goes into the root tag before the core namespace; the cases use it for unit,
    // extension prefixes and requiredextensions.
    return R"(<?xml version="1.0" encoding="UTF-8"?>)"
           "\n<model " +
           modelAttributes + R"( xmlns="http://schemas.microsoft.com/3dmanufacturing/core/2015/02">)" + content +
           "</model>\n";
}

QByteArray package(const std::string& modelXml, bool deflate)
{
    // The parts go in the order content types, relationships, model. deflate applies to all three;
    // false stores them, so their text stays visible in the bytes for patching.
    return zipOf({{"[Content_Types].xml", bytesOf(contentTypes), deflate},
                  {"_rels/.rels", bytesOf(relationships), deflate},
                  {"3D/3dmodel.model", bytesOf(modelXml), deflate}});
}

QByteArray streamedPackage(const std::string& modelXml, DescriptorStyle style)
{
    const std::vector<std::pair<std::string, QByteArray>> parts = {{"[Content_Types].xml", bytesOf(contentTypes)},
                                                                   {"_rels/.rels", bytesOf(relationships)},
                                                                   {"3D/3dmodel.model", bytesOf(modelXml)}};
    // Flag bit 3 says the CRC and sizes follow the data in a descriptor; method 8 is deflate.
    constexpr std::uint32_t dataDescriptorFlag = 0x0008;
    constexpr std::uint32_t deflated = 8;
    constexpr std::uint32_t dosDate = 0x21; // 1 January 1980
    QByteArray archive;
    QByteArray directory;
    for (const auto& [name, data] : parts) {
        const QByteArray compressed = rawDeflate(data);
        const std::uint32_t crc = crc32Of(data);
        const auto offset = static_cast<std::uint32_t>(archive.size());
        const auto nameLength = static_cast<std::uint32_t>(name.size());
        const auto size = static_cast<std::uint32_t>(data.size());
        const auto compressedSize = static_cast<std::uint32_t>(compressed.size());
        archive.append("PK\3\4", 4);
        appendLittleEndian(archive, 20, 2); // version needed
        appendLittleEndian(archive, dataDescriptorFlag, 2);
        appendLittleEndian(archive, deflated, 2);
        appendLittleEndian(archive, 0, 2); // time
        appendLittleEndian(archive, dosDate, 2);
        appendLittleEndian(archive, 0, 4); // CRC, in the descriptor
        appendLittleEndian(archive, 0, 4); // compressed size, in the descriptor
        // The InfoZip style fills in the uncompressed size in the local header; otherwise that
        // field stays zero like the CRC and compressed size.
        appendLittleEndian(archive, style == DescriptorStyle::InfoZip ? size : 0, 4);
        appendLittleEndian(archive, nameLength, 2);
        appendLittleEndian(archive, 0, 2); // extra field length
        archive.append(name.data(), static_cast<qsizetype>(name.size()));
        archive.append(compressed);
        // The descriptor carries its optional signature, then the CRC and both sizes.
        archive.append("PK\7\10", 4);
        appendLittleEndian(archive, crc, 4);
        appendLittleEndian(archive, compressedSize, 4);
        appendLittleEndian(archive, size, 4);

        directory.append("PK\1\2", 4);
        appendLittleEndian(directory, 0x031E, 2); // made by: Unix, version 3.0
        appendLittleEndian(directory, 20, 2);
        appendLittleEndian(directory, dataDescriptorFlag, 2);
        appendLittleEndian(directory, deflated, 2);
        appendLittleEndian(directory, 0, 2);
        appendLittleEndian(directory, dosDate, 2);
        // Unlike the local header, the central directory holds the real CRC and sizes, and its
        // offset points back at the entry's local header.
        appendLittleEndian(directory, crc, 4);
        appendLittleEndian(directory, compressedSize, 4);
        appendLittleEndian(directory, size, 4);
        appendLittleEndian(directory, nameLength, 2);
        appendLittleEndian(directory, 0, 2); // extra field length
        appendLittleEndian(directory, 0, 2); // comment length
        appendLittleEndian(directory, 0, 2); // disk
        appendLittleEndian(directory, 0, 2); // internal attributes
        appendLittleEndian(directory, 0, 4); // external attributes
        appendLittleEndian(directory, offset, 4);
        directory.append(name.data(), static_cast<qsizetype>(name.size()));
    }
    const auto directoryOffset = static_cast<std::uint32_t>(archive.size());
    archive.append(directory);
    // End record: disk numbers zero, entries on this disk and in total (3 and 3 here), directory
    // size and offset, and no comment.
    archive.append("PK\5\6", 4);
    appendLittleEndian(archive, 0, 2);
    appendLittleEndian(archive, 0, 2);
    appendLittleEndian(archive, static_cast<std::uint32_t>(parts.size()), 2);
    appendLittleEndian(archive, static_cast<std::uint32_t>(parts.size()), 2);
    appendLittleEndian(archive, static_cast<std::uint32_t>(directory.size()), 4);
    appendLittleEndian(archive, directoryOffset, 4);
    appendLittleEndian(archive, 0, 2); // comment length
    return archive;
}

QByteArray singleObject(const PrintMesh& mesh, const std::string& modelAttributes)
{
    return package(model("<resources>" + meshObject(1, mesh) + R"(</resources><build><item objectid="1"/></build>)",
                         modelAttributes));
}

std::vector<HostileCase> hostileCases()
{
    // The unmodified, deflated cube package that the zip-field patches start from.
    const QByteArray cube = package(cubeWith("", ""));
    std::vector<HostileCase> cases;

    // The zip layer.
    cases.push_back(
        {"not a zip archive", QByteArray("this is not a zip archive at all, only text"), "not a zip archive"});
    {
        // Twenty million blanks deflate to very little, so the declared size exceeds the
        // compressed size by far more than the factor of 100 that the message names.
        const std::string spaces(20'000'000, ' ');
        cases.push_back(
            {"zip bomb by its declared size", package(cubeWith("<build>", spaces + "<build>")), "more than 100 times"});
        // The declared sizes shrunk to 2000 bytes in both headers: the inflated bytes give it away.
        const QByteArray bomb = package(cubeWith("<build>", std::string(2'000'000, ' ') + "<build>"));
        // Offset 22 of a local header (name at 30) and offset 24 of a central header (name at 46)
        // hold the uncompressed size. Both are set to claim 2000 bytes against the two million
        // that inflate.
        QByteArray lying = patchedModelEntry(patchedModelEntry(bomb, "PK\3\4", 30, 22, 2000), "PK\1\2", 46, 24, 2000);
        cases.push_back({"zip bomb lying about its size", lying, "zip entry"});
    }
    // Offsets 8 and 10 of the end record are the entry counts on this disk and in total, and both
    // are set alike.
    cases.push_back(
        {"absurd entry count", patched(patched(cube, "PK\5\6", 8, 2, 0xFFFF), "PK\5\6", 10, 2, 0xFFFF), "entries"});
    cases.push_back({"entry count past the bytes", patched(patched(cube, "PK\5\6", 8, 2, 4000), "PK\5\6", 10, 2, 4000),
                     "more entries than it can hold"});
    // Cutting 30 bytes removes the whole 22-byte end record and the last 8 bytes of the central
    // directory.
    cases.push_back({"truncated archive", cube.left(cube.size() - 30), "truncated"});
    {
        // The parts are stored rather than deflated, so the model's text lies in the archive bytes
        // and one digit can be changed there.
        QByteArray damaged = package(cubeWith("", ""), false);
        // A digit changed: the XML still reads, only the CRC can tell.
        const qsizetype at = damaged.indexOf("x=\"1\"");
        // at + 3 is the 1 inside x="1"; after the change, the CRC recorded at zipping no longer
        // matches the data.
        damaged[at + 3] = '3';
        cases.push_back({"bad CRC", damaged, "CRC"});
        // The same in a part of many chunks, which the reader inflates well ahead of its parsing.
        const std::string padding(3'000'000, ' ');
        QByteArray damagedLarge = package(cubeWith("<build>", padding + "<build>"), false);
        const qsizetype largeAt = damagedLarge.indexOf("x=\"1\"");
        damagedLarge[largeAt + 3] = '3';
        cases.push_back({"bad CRC of a part of many chunks", damagedLarge, "CRC"});
        // A refusal in the first chunk, while the inflater waits with every buffer full.
        std::string badFirst = cubeWith("x=\"1\"", "x=\"nan\"");
        // The padding goes after the bad coordinate, so the refusal comes while most of the part
        // is still to be inflated.
        badFirst.insert(badFirst.find("<build>"), padding);
        cases.push_back({"bad number before many chunks", package(badFirst, false), "is not a finite number"});
    }
    cases.push_back(
        {"no relationships", zipOf({{"3D/3dmodel.model", bytesOf(cubeWith("", "")), true}}), "_rels/.rels"});
    cases.push_back(
        {"no start part", zipOf({{"_rels/.rels", bytesOf(relationships), true}}), "no part '3D/3dmodel.model'"});

    // The XML.
    cases.push_back(
        {"document type declaration",
         package(cubeWith("<model", "<!DOCTYPE model [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>\n<model")),
         "document type declaration"});
    // &lol; is never declared, so the document is not well-formed.
    cases.push_back({"undeclared entity", package(cubeWith("<build>", "&lol;<build>")), "not well-formed"});
    {
        std::string deep;
        // 1000 nested elements, far past the depth of 64 that the expected message names.
        for (int k = 0; k < 1000; ++k)
            deep += "<a>";
        for (int k = 0; k < 1000; ++k)
            deep += "</a>";
        cases.push_back({"deeply nested elements", package(cubeWith("<build>", deep + "<build>")), "deeper than 64"});
    }
    // Removing the closing tag leaves the document unfinished.
    cases.push_back({"unfinished model", package(cubeWith("</model>", "")), "ends early"});
    cases.push_back({"not well-formed", package(cubeWith("</build>", "</bild>")), "not well-formed"});
    cases.push_back({"foreign root", package(R"(<?xml version="1.0"?><model xmlns="urn:other"/>)"), "not a 3MF model"});

    // The model.
    cases.push_back({"non-numeric coordinate", package(cubeWith("x=\"1\"", "x=\"one\"")), "not a finite number"});
    cases.push_back({"NaN coordinate", package(cubeWith("x=\"1\"", "x=\"nan\"")), "not a finite number"});
    cases.push_back({"infinite coordinate", package(cubeWith("x=\"1\"", "x=\"INF\"")), "not a finite number"});
    cases.push_back({"overflowing coordinate", package(cubeWith("x=\"1\"", "x=\"1e400\"")), "not a finite number"});
    cases.push_back({"missing coordinate", package(cubeWith("x=\"1\"", "")), "lacks a coordinate"});
    // The cube's vertices are 0 to 7, so index 8 is one past the end.
    cases.push_back({"index past the vertices", package(cubeWith("v1=\"0\"", "v1=\"8\"")), "past the 8 vertices"});
    // This is 2^64, beyond any 32-bit index.
    cases.push_back(
        {"index past 32 bits", package(cubeWith("v1=\"0\"", "v1=\"18446744073709551616\"")), "not a vertex index"});
    cases.push_back({"negative index", package(cubeWith("v1=\"0\"", "v1=\"-1\"")), "not a vertex index"});
    // 2^31, one past the largest positive 32-bit signed integer.
    cases.push_back({"object id past 31 bits", package(cubeWith("id=\"1\"", "id=\"2147483648\"")),
                     "not a positive 32-bit integer"});
    cases.push_back({"unknown unit", package(cubeWith("<model", "<model unit=\"parsec\"")), "unknown unit 'parsec'"});
    cases.push_back(
        {"required extension",
         package(cubeWith("<model", "<model xmlns:b=\"http://example.com/beams\" requiredextensions=\"b\"")),
         "requires the extension 'http://example.com/beams'"});
    {
        // A namespace is named whole up to 256 characters; a longer one is cut there.
        const std::string longNamespace = "http://example.com/extensions/" + std::string(226, 'n');
        cases.push_back(
            {"required extension with a long namespace",
             package(cubeWith("<model", "<model xmlns:b=\"" + longNamespace + "\" requiredextensions=\"b\"")),
             "requires the extension '" + longNamespace + "', which"});
        cases.push_back({"required extension with an endless namespace",
                         package(cubeWith("<model", "<model xmlns:b=\"" + longNamespace + std::string(100'000, 'n') +
                                                        "\" requiredextensions=\"b\"")),
                         "requires the extension '" + longNamespace + "...', which"});
    }
    {
        const std::string production = "xmlns:p=\"http://schemas.microsoft.com/3dmanufacturing/production/2015/06\"";
        // A build item that points into another part, with the production extension declared and
        // required.
        std::string elsewhere = cubeWith("<item ", "<item p:path=\"/3D/Objects/part.model\" ");
        // 6 is the length of "<model", which is replaced by the same tag plus the namespace and
        // requiredextensions.
        elsewhere.replace(elsewhere.find("<model"), 6, "<model " + production + " requiredextensions=\"p\"");
        cases.push_back({"build item in another part", package(elsewhere),
                         "refers to the part '/3D/Objects/part.model' (production extension)"});
    }
    // The prefix q has no xmlns declaration to resolve it.
    cases.push_back(
        {"undeclared extension prefix", package(cubeWith("<model", "<model requiredextensions=\"q\"")), "prefix 'q'"});
    cases.push_back({"non-finite transform",
                     package(cubeWith("<item ", "<item transform=\"1 0 0 0 1 0 0 0 1 nan 0 0\" ")), "non-finite"});
    // A transform needs twelve numbers; this one gives eleven.
    cases.push_back(
        {"short transform", package(cubeWith("<item ", "<item transform=\"1 0 0 0 1 0 0 0 1 0 0\" ")), "11 numbers"});
    cases.push_back({"no build item", package(cubeWith("<item objectid=\"1\"/>", "")), "no item"});
    cases.push_back({"item of a missing object", package(cubeWith("<item objectid=\"1\"/>", "<item objectid=\"7\"/>")),
                     "names object 7"});
    cases.push_back(
        {"two objects with one id",
         package(withObjects(meshObject(1, TestMeshes::unitCube()) + meshObject(1, TestMeshes::tetrahedron()),
                             "<item objectid=\"1\"/>")),
         "two objects have the id 1"});
    // Object 1 contains 2, 2 contains 3, and 3 contains 1, so no build can end.
    cases.push_back({"component cycle",
                     package(withObjects(componentObject(1, {2}) + componentObject(2, {3}) + componentObject(3, {1}),
                                         "<item objectid=\"1\"/>")),
                     "contains itself"});
    cases.push_back({"component of a missing object",
                     package(withObjects(componentObject(1, {5}), "<item objectid=\"1\"/>")), "naming object 5"});
    {
        // Sixteen placements of the level below on each of eight levels: 16^8 cubes.
        std::string resources = meshObject(1, TestMeshes::unitCube());
        // Object 1 is the cube, and each object from 2 to 9 places the one below 16 times. Object
        // 9 therefore expands to 16^8 = 4294967296 cubes, past the 67108864 (2^26) that the
        // message names.
        for (std::uint32_t level = 2; level <= 9; ++level)
            resources += componentObject(level, std::vector<std::uint32_t>(16, level - 1));
        cases.push_back({"placements past the limit", package(withObjects(resources, "<item objectid=\"9\"/>")),
                         "more than 67108864"});
        std::string chain = meshObject(1, TestMeshes::unitCube());
        // Forty objects, each containing the one below once, give 39 component levels, past the 32
        // the message names.
        for (std::uint32_t level = 2; level <= 40; ++level)
            chain += componentObject(level, {level - 1});
        cases.push_back({"components nested too deep", package(withObjects(chain, "<item objectid=\"40\"/>")),
                         "nested more than 32"});
    }
    return cases;
}

} // namespace ZedirOruveved::ThreeMfPackages

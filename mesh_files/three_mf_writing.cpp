/*
 * Builds a 3MF package in memory from two fixed XML parts and a model part, then zips them with
 * every part deflated. modelBytes writes the model into one buffer whose size is counted before
 * any byte is written. threeMfBytes first checks each mesh's corner indices and coordinates, so
 * model text is produced only for meshes 3MF can hold. Object ids under resources and the build
 * items that refer to them both count from 1, in mesh order.
 */
#include "three_mf_writing.h"

#include "zip_archive.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace ZedirOruveved {
namespace {

const char* const contentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
    " <Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n"
    " <Default Extension=\"model\" ContentType=\"application/vnd.ms-package.3dmanufacturing-3dmodel+xml\"/>\n"
    "</Types>\n";

// The target carries a leading slash; readThreeMfPackage strips it before looking the entry up.
const char* const relationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
    " <Relationship Target=\"/3D/3dmodel.model\" Id=\"rel0\" "
    "Type=\"http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\"/>\n"
    "</Relationships>\n";

// The model part written straight into one buffer sized for the longest text of every
// element: no XML writer, no per-item allocation. Nothing in it needs escaping: the
// names and the unit are fixed ASCII words and the numbers are digits.
class ModelText {
  public:
    // The buffer is left uninitialised, and text and number write with no bounds check. The
    // capacity given must therefore cover every byte written, which modelBytes ensures by its
    // per-element sums.
    explicit ModelText(std::size_t capacity) : bytes_(static_cast<qsizetype>(capacity), Qt::Uninitialized)
    {
        cursor_ = bytes_.data();
    }

    void text(std::string_view text)
    {
        std::memcpy(cursor_, text.data(), text.size());
        cursor_ += text.size();
    }

    // The shortest text that reads back to `value` (finite values only).
    void number(double value) { cursor_ = std::to_chars(cursor_, cursor_ + longestDouble, value).ptr; }
    // Each to_chars call gets room for the longest text of its type, so ptr always ends just past
    // the written digits.
    void number(std::uint32_t value) { cursor_ = std::to_chars(cursor_, cursor_ + longestIndex, value).ptr; }

    QByteArray finish()
    {
        // Cuts the buffer down to the bytes written, since the capacity counted every number at
        // its longest length.
        bytes_.truncate(cursor_ - bytes_.data());
        return std::move(bytes_);
    }

    static constexpr std::size_t longestDouble = 24; // "-2.2250738585072014e-308"
    static constexpr std::size_t longestIndex = 10;  // "4294967295"

  private:
    QByteArray bytes_;
    char* cursor_ = nullptr;
};

constexpr std::string_view modelStart = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<model unit=\"";
constexpr std::string_view resourcesStart =
    "\" xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\">\n <resources>\n";
constexpr std::string_view objectStart = "  <object id=\"";
constexpr std::string_view meshStart = "\" type=\"model\">\n   <mesh>\n    <vertices>\n";
constexpr std::string_view vertexX = "     <vertex x=\"";
constexpr std::string_view vertexY = "\" y=\"";
constexpr std::string_view vertexZ = "\" z=\"";
constexpr std::string_view elementEnd = "\"/>\n";
constexpr std::string_view trianglesStart = "    </vertices>\n    <triangles>\n";
constexpr std::string_view triangleV1 = "     <triangle v1=\"";
constexpr std::string_view triangleV2 = "\" v2=\"";
constexpr std::string_view triangleV3 = "\" v3=\"";
constexpr std::string_view objectEnd = "    </triangles>\n   </mesh>\n  </object>\n";
constexpr std::string_view buildStart = " </resources>\n <build>\n";
constexpr std::string_view itemStart = "  <item objectid=\"";
constexpr std::string_view modelEnd = " </build>\n</model>\n";

QByteArray modelBytes(const std::vector<const PrintMesh*>& objects, LengthUnit unit)
{
    const std::string_view unitName = lengthUnitName(unit);
    // Each vertex line reserves 30 bytes of markup plus 3 times 24 for its numbers, 102 in all;
    // each triangle line reserves 35 plus 3 times 10, 65 in all.
    const std::size_t vertexBytes =
        vertexX.size() + vertexY.size() + vertexZ.size() + elementEnd.size() + 3 * ModelText::longestDouble;
    const std::size_t triangleBytes =
        triangleV1.size() + triangleV2.size() + triangleV3.size() + elementEnd.size() + 3 * ModelText::longestIndex;
    // An object's fixed markup and its build item line are counted together, each with room for a
    // ten-digit id.
    const std::size_t objectBytes = objectStart.size() + ModelText::longestIndex + meshStart.size() + objectEnd.size() +
                                    itemStart.size() + ModelText::longestIndex + elementEnd.size();
    // Example: one mesh of 8 vertices and 12 triangles adds objectBytes + 8 * 102 + 12 * 65 bytes
    // to these fixed start and end bytes.
    std::size_t capacity =
        modelStart.size() + unitName.size() + resourcesStart.size() + buildStart.size() + modelEnd.size();
    for (const PrintMesh* mesh : objects)
        capacity += objectBytes + mesh->vertices.size() * vertexBytes + mesh->triangles.size() * triangleBytes;
    ModelText model(capacity);
    model.text(modelStart);
    model.text(unitName);
    model.text(resourcesStart);
    for (std::size_t object = 0; object < objects.size(); ++object) {
        const PrintMesh& mesh = *objects[object];
        model.text(objectStart);
        // Object ids count from 1, and the build loop below writes the same numbers, so item k
        // refers to object k.
        model.number(static_cast<std::uint32_t>(object + 1));
        model.text(meshStart);
        for (const Point& point : mesh.vertices) {
            model.text(vertexX);
            model.number(point.x);
            model.text(vertexY);
            model.number(point.y);
            model.text(vertexZ);
            model.number(point.z);
            model.text(elementEnd);
        }
        model.text(trianglesStart);
        for (const Triangle& corners : mesh.triangles) {
            model.text(triangleV1);
            // Corners are written as the indices they hold; threeMfBytes has already checked each
            // one against the mesh's vertex count.
            model.number(corners[0]);
            model.text(triangleV2);
            model.number(corners[1]);
            model.text(triangleV3);
            model.number(corners[2]);
            model.text(elementEnd);
        }
        model.text(objectEnd);
    }
    model.text(buildStart);
    for (std::size_t object = 0; object < objects.size(); ++object) {
        model.text(itemStart);
        model.number(static_cast<std::uint32_t>(object + 1));
        model.text(elementEnd);
    }
    model.text(modelEnd);
    return model.finish();
}

} // namespace

QByteArray threeMfBytes(const std::vector<const PrintMesh*>& objects, LengthUnit unit, std::string& problem)
{
    // Every mesh is checked before any part is built, so a refused mesh yields no package at all,
    // only the problem.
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
            // to_chars would write infinities and NaNs as words, not numbers, and the model parser
            // refuses non-finite coordinates.
            if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) {
                problem = "mesh has a coordinate that is not finite, which 3MF cannot hold";
                return {};
            }
        }
    }
    // All three parts are deflated; the content types give the .rels and .model extensions that
    // these part names use.
    const std::vector<ZipPart> parts = {
        {"[Content_Types].xml", QByteArray(contentTypes), true},
        {"_rels/.rels", QByteArray(relationships), true},
        {"3D/3dmodel.model", modelBytes(objects, unit), true},
    };
    return zipArchiveBytes(parts, problem);
}

QByteArray threeMfBytes(const PrintMesh& mesh, LengthUnit unit, std::string& problem)
{
    // One mesh is passed as a list of one, so its object and its build item both get id 1.
    return threeMfBytes(std::vector<const PrintMesh*>{&mesh}, unit, problem);
}

} // namespace ZedirOruveved

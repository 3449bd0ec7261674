#include "three_mf_model_parsing.h"

#include "guarded_xml.h"
#include "three_mf_mesh_runs.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_set>

namespace ZedirOruveved {
namespace {

constexpr QLatin1StringView coreNamespace("http://schemas.microsoft.com/3dmanufacturing/core/2015/02");
constexpr QLatin1StringView productionNamespace("http://schemas.microsoft.com/3dmanufacturing/production/2015/06");
// Extensions a package may require and still be read right: the materials extension
// changes no geometry, and the production extension's only reference into another part
// (`path` on a component or an item) is refused where it appears, so a package that
// requires it but keeps every object in the root model part reads as it is meant.
constexpr std::array<QLatin1StringView, 2> supportedRequiredExtensions = {
    QLatin1StringView("http://schemas.microsoft.com/3dmanufacturing/material/2015/02"),
    productionNamespace,
};
constexpr std::uint64_t largestObjectId = 2147483647; // 3MF resource ids are positive 32-bit signed integers
constexpr auto longestNumberText = static_cast<qsizetype>(ThreeMfNumbers::longestNumberText);
constexpr qsizetype quotedTextLength = 32;       // how much of a bad value a problem repeats
constexpr qsizetype quotedNamespaceLength = 256; // a namespace is named whole up to this length

enum class Element {
    None,
    Model,
    Resources,
    Object,
    Mesh,
    Vertices,
    Vertex,
    Triangles,
    Triangle,
    Components,
    Component,
    Build,
    Item,
    Other
};

// The element a core start tag opens inside `parent`; Other for anything out of place.
Element childElement(Element parent, QStringView name)
{
    struct Rule {
        Element parent;
        QLatin1StringView name;
        Element child;
    };
    static constexpr std::array<Rule, 12> rules = {{
        {Element::None, QLatin1StringView("model"), Element::Model},
        {Element::Model, QLatin1StringView("resources"), Element::Resources},
        {Element::Resources, QLatin1StringView("object"), Element::Object},
        {Element::Object, QLatin1StringView("mesh"), Element::Mesh},
        {Element::Mesh, QLatin1StringView("vertices"), Element::Vertices},
        {Element::Vertices, QLatin1StringView("vertex"), Element::Vertex},
        {Element::Mesh, QLatin1StringView("triangles"), Element::Triangles},
        {Element::Triangles, QLatin1StringView("triangle"), Element::Triangle},
        {Element::Object, QLatin1StringView("components"), Element::Components},
        {Element::Components, QLatin1StringView("component"), Element::Component},
        {Element::Model, QLatin1StringView("build"), Element::Build},
        {Element::Build, QLatin1StringView("item"), Element::Item},
    }};
    for (const Rule& rule : rules) {
        if (rule.parent == parent && name == rule.name)
            return rule.child;
    }
    return Element::Other;
}

// A bad value as a problem repeats it: quoted, cut short after `length` characters,
// anything but printable ASCII as '?'.
std::string quoted(QStringView text, qsizetype length = quotedTextLength)
{
    std::string shown = "'";
    for (qsizetype k = 0; k < text.size() && k < length; ++k) {
        const char16_t c = text[k].unicode();
        shown += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    if (text.size() > length)
        shown += "...";
    return shown + "'";
}

// The attribute's text as ASCII bytes in `buffer`, XML white space trimmed; false when it
// holds anything else (no number does).
bool asciiText(QStringView text, std::array<char, longestNumberText>& buffer, std::string_view& ascii)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto space = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
    while (begin < end && space(text[begin].unicode()))
        ++begin;
    while (end > begin && space(text[end - 1].unicode()))
        --end;
    if (end - begin > longestNumberText)
        return false;
    for (qsizetype k = begin; k < end; ++k) {
        const char16_t c = text[k].unicode();
        if (c >= 0x80)
            return false;
        buffer[static_cast<std::size_t>(k - begin)] = static_cast<char>(c);
    }
    ascii = std::string_view(buffer.data(), static_cast<std::size_t>(end - begin));
    return true;
}

bool parseFiniteDouble(QStringView text, double& value)
{
    std::array<char, longestNumberText> buffer;
    std::string_view ascii;
    return asciiText(text, buffer, ascii) && threeMfFiniteNumber(ascii, value);
}

bool parseUnsigned(QStringView text, std::uint64_t& value)
{
    std::array<char, longestNumberText> buffer;
    std::string_view ascii;
    return asciiText(text, buffer, ascii) && threeMfUnsigned(ascii, value);
}

// The start tag of a vertex or triangle run, as the run scanner needs it: '<', the
// unprefixed name, then white space, '>' or '/'.
constexpr std::array<std::string_view, 2> runTagNames = {"vertices", "triangles"};
// Bytes held back at the end of the data so far, so that a run tag cut by a chunk's end
// is found whole ("<triangles" and the byte after it).
constexpr std::size_t runTagHeldBack = 11;

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The position of the next possible run start tag in `text` from `from`, or npos.
std::size_t nextRunTag(std::string_view text, std::size_t from)
{
    for (std::size_t at = text.find('<', from); at != std::string_view::npos; at = text.find('<', at + 1)) {
        for (const std::string_view name : runTagNames) {
            const std::size_t after = at + 1 + name.size();
            if (after < text.size() && text.compare(at + 1, name.size(), name) == 0 &&
                (isXmlSpace(text[after]) || text[after] == '>' || text[after] == '/'))
                return at;
        }
    }
    return std::string_view::npos;
}

// The position of the '>' that ends the tag starting at `at`, quoted values skipped; npos
// when it is not in `text` yet.
std::size_t tagEnd(std::string_view text, std::size_t at)
{
    char quote = 0;
    for (std::size_t k = at + 1; k < text.size(); ++k) {
        const char c = text[k];
        if (quote != 0) {
            quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return k;
        }
    }
    return std::string_view::npos;
}

std::string asciiString(QStringView text)
{
    return text.toString().toStdString();
}

} // namespace

struct ThreeMfModelParser::State {
    std::string partName;
    QXmlStreamReader reader;
    ThreeMfModel model;
    std::vector<Element> open; // the open elements, outermost first
    int depth = 0;
    bool modelClosed = false; // the root <model> element has ended
    std::unordered_set<std::uint32_t> objectIds;
    ThreeMfObject* object = nullptr; // the object being read

    // The vertex and triangle runs are read by the run scanner, the rest by the XML
    // reader. The reader is given the bytes up to the end of each run's start tag; when it
    // reports that tag as the start of a core run, the scanner takes the plain elements
    // that follow and the reader goes on from the first byte the scanner leaves. Skipping
    // whole empty elements changes nothing the reader keeps, except its line count.
    std::string pending; // bytes given to neither yet, from pendingBegin
    std::size_t pendingBegin = 0;
    Element scanning = Element::None;  // Vertices or Triangles while the scanner reads
    Element lastStart = Element::None; // the run element the reader has just started, if any
    std::uint64_t scannedLines = 0;    // line ends among the bytes the scanner took
    std::optional<bool> scannable;     // the part is UTF-8 (decided on its first bytes)

    std::string atLine(const std::string& problem) const
    {
        return partName + " line " + std::to_string(reader.lineNumber() + static_cast<qint64>(scannedLines)) + ": " +
               problem;
    }

    void giveReader(std::size_t bytes)
    {
        reader.addData(QByteArray(pending.data() + pendingBegin, static_cast<qsizetype>(bytes)));
        pendingBegin += bytes;
    }
    std::string pump(bool last);

    std::string start();
    std::string startModel(const QXmlStreamAttributes& attributes);
    std::string startObject(const QXmlStreamAttributes& attributes);
    std::string readVertex(const QXmlStreamAttributes& attributes);
    std::string readTriangle(const QXmlStreamAttributes& attributes);
    std::string readPlacement(const QXmlStreamAttributes& attributes, const char* what, std::uint32_t& objectId,
                              ThreeMfTransform& transform);
    std::string endMesh();
    std::string run();
};

std::string ThreeMfModelParser::State::startModel(const QXmlStreamAttributes& attributes)
{
    for (const QXmlStreamAttribute& attribute : attributes) {
        if (!attribute.namespaceUri().isEmpty())
            continue;
        if (attribute.name() == QLatin1StringView("unit")) {
            const std::optional<LengthUnit> unit = lengthUnitFromName(asciiString(attribute.value()));
            if (!unit)
                return "unknown unit " + quoted(attribute.value());
            model.unit = *unit;
        } else if (attribute.name() == QLatin1StringView("requiredextensions")) {
            const QXmlStreamNamespaceDeclarations declarations = reader.namespaceDeclarations();
            for (const QStringView prefix : attribute.value().split(u' ', Qt::SkipEmptyParts)) {
                const QXmlStreamNamespaceDeclaration* declared = nullptr;
                for (const QXmlStreamNamespaceDeclaration& declaration : declarations) {
                    if (declaration.prefix() == prefix)
                        declared = &declaration;
                }
                if (declared == nullptr)
                    return "requires an extension by the prefix " + quoted(prefix) + ", which it does not declare";
                const QStringView uri = declared->namespaceUri();
                if (std::find(supportedRequiredExtensions.begin(), supportedRequiredExtensions.end(), uri) ==
                    supportedRequiredExtensions.end())
                    return "requires the extension " + quoted(uri, quotedNamespaceLength) + ", which is not supported";
            }
        }
    }
    return {};
}

std::string ThreeMfModelParser::State::startObject(const QXmlStreamAttributes& attributes)
{
    QStringView idText;
    for (const QXmlStreamAttribute& attribute : attributes) {
        if (attribute.namespaceUri().isEmpty() && attribute.name() == QLatin1StringView("id"))
            idText = attribute.value();
    }
    std::uint64_t id = 0;
    if (!parseUnsigned(idText, id) || id == 0 || id > largestObjectId)
        return "object id " + quoted(idText) + " is not a positive 32-bit integer";
    if (!objectIds.insert(static_cast<std::uint32_t>(id)).second)
        return "two objects have the id " + std::to_string(id);
    model.objects.emplace_back();
    object = &model.objects.back();
    object->id = static_cast<std::uint32_t>(id);
    return {};
}

std::string ThreeMfModelParser::State::readVertex(const QXmlStreamAttributes& attributes)
{
    std::array<double, 3> coordinates{};
    unsigned found = 0;
    for (const QXmlStreamAttribute& attribute : attributes) {
        const QStringView name = attribute.name();
        if (name.size() != 1 || !attribute.namespaceUri().isEmpty())
            continue;
        const char16_t axis = name[0].unicode();
        if (axis < u'x' || axis > u'z')
            continue;
        const unsigned k = axis - u'x';
        if (!parseFiniteDouble(attribute.value(), coordinates[k]))
            return "vertex " + std::string(1, static_cast<char>(axis)) + " " + quoted(attribute.value()) +
                   " is not a finite number";
        found |= 1u << k;
    }
    if (found != 7u)
        return "vertex lacks a coordinate";
    if (object->mesh.vertices.size() == std::numeric_limits<std::uint32_t>::max())
        return "object " + std::to_string(object->id) + " has more vertices than 32-bit indices reach";
    object->mesh.vertices.push_back({coordinates[0], coordinates[1], coordinates[2]});
    return {};
}

std::string ThreeMfModelParser::State::readTriangle(const QXmlStreamAttributes& attributes)
{
    Triangle triangle{};
    unsigned found = 0;
    const std::uint64_t vertexCount = object->mesh.vertices.size();
    for (const QXmlStreamAttribute& attribute : attributes) {
        const QStringView name = attribute.name();
        if (name.size() != 2 || name[0] != u'v' || !attribute.namespaceUri().isEmpty())
            continue;
        const char16_t corner = name[1].unicode();
        if (corner < u'1' || corner > u'3')
            continue;
        const unsigned k = corner - u'1';
        std::uint64_t index = 0;
        if (!parseUnsigned(attribute.value(), index))
            return "triangle v" + std::string(1, static_cast<char>(corner)) + " " + quoted(attribute.value()) +
                   " is not a vertex index";
        // The schema puts vertices before triangles, so every corner can be checked now.
        if (index >= vertexCount) {
            return "triangle v" + std::string(1, static_cast<char>(corner)) + " " + std::to_string(index) +
                   " is past the " + std::to_string(vertexCount) + " vertices of object " + std::to_string(object->id);
        }
        triangle[k] = static_cast<std::uint32_t>(index);
        found |= 1u << k;
    }
    if (found != 7u)
        return "triangle lacks a corner";
    object->mesh.triangles.push_back(triangle);
    return {};
}

std::string ThreeMfModelParser::State::readPlacement(const QXmlStreamAttributes& attributes, const char* what,
                                                     std::uint32_t& objectId, ThreeMfTransform& transform)
{
    bool hasObjectId = false;
    for (const QXmlStreamAttribute& attribute : attributes) {
        if (attribute.namespaceUri() == productionNamespace && attribute.name() == QLatin1StringView("path")) {
            QStringView path = attribute.value();
            if (path.startsWith(u'/'))
                path = path.mid(1);
            if (path.compare(QString::fromStdString(partName), Qt::CaseInsensitive) != 0)
                return std::string(what) + " refers to the part " + quoted(attribute.value()) +
                       " (production extension), which is not supported";
            continue;
        }
        if (!attribute.namespaceUri().isEmpty())
            continue;
        if (attribute.name() == QLatin1StringView("objectid")) {
            std::uint64_t id = 0;
            if (!parseUnsigned(attribute.value(), id) || id == 0 || id > largestObjectId)
                return std::string(what) + " objectid " + quoted(attribute.value()) +
                       " is not a positive 32-bit integer";
            objectId = static_cast<std::uint32_t>(id);
            hasObjectId = true;
        } else if (attribute.name() == QLatin1StringView("transform")) {
            const QByteArray text = attribute.value().toLatin1();
            if (std::string problem = parseThreeMfTransform(
                    std::string_view(text.constData(), static_cast<std::size_t>(text.size())), transform);
                !problem.empty())
                return std::string(what) + " " + problem;
        }
    }
    if (!hasObjectId)
        return std::string(what) + " names no objectid";
    return {};
}

std::string ThreeMfModelParser::State::start()
{
    const Element parent = open.empty() ? Element::None : open.back();
    const bool core = reader.namespaceUri() == coreNamespace;
    const Element element = parent == Element::Other || !core ? Element::Other : childElement(parent, reader.name());
    if ((element == Element::Vertices || element == Element::Triangles) && reader.prefix().isEmpty())
        lastStart = element;
    if (parent == Element::None) {
        if (element != Element::Model)
            return "is not a 3MF model (its root is not <model> of the 3MF core namespace)";
    }
    open.push_back(element);
    switch (element) {
    case Element::Model:
        return startModel(reader.attributes());
    case Element::Object:
        return startObject(reader.attributes());
    case Element::Mesh:
        if (object->hasMesh || !object->components.empty())
            return "object " + std::to_string(object->id) + " holds more than one mesh or both a mesh and components";
        object->hasMesh = true;
        return {};
    case Element::Components:
        if (object->hasMesh)
            return "object " + std::to_string(object->id) + " holds both a mesh and components";
        return {};
    case Element::Vertex:
        return readVertex(reader.attributes());
    case Element::Triangle:
        return readTriangle(reader.attributes());
    case Element::Component: {
        ThreeMfComponent component;
        if (std::string problem =
                readPlacement(reader.attributes(), "component", component.objectId, component.transform);
            !problem.empty())
            return problem;
        object->components.push_back(component);
        return {};
    }
    case Element::Item: {
        ThreeMfBuildItem item;
        if (std::string problem = readPlacement(reader.attributes(), "build item", item.objectId, item.transform);
            !problem.empty())
            return problem;
        model.items.push_back(item);
        return {};
    }
    case Element::Triangles:
        // A closed mesh has about twice as many triangles as vertices. The vertices were
        // read from the part's own bytes, at least 27 each, so this reserves less than
        // those bytes, whatever the part goes on to hold.
        if (object->mesh.triangles.empty())
            object->mesh.triangles.reserve(2 * object->mesh.vertices.size() + 16);
        return {};
    case Element::None:
    case Element::Resources:
    case Element::Vertices:
    case Element::Build:
    case Element::Other:
        return {};
    }
    return {};
}

std::string ThreeMfModelParser::State::run()
{
    for (;;) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (std::string problem = guardedXmlTokenProblem(reader, depth); !problem.empty())
            return atLine(problem);
        switch (token) {
        case QXmlStreamReader::Invalid:
            return {}; // the data ran out: the next chunk goes on from here
        case QXmlStreamReader::EndDocument:
            return {};
        case QXmlStreamReader::StartElement:
            lastStart = Element::None;
            if (std::string problem = start(); !problem.empty())
                return atLine(problem);
            break;
        case QXmlStreamReader::EndElement:
            lastStart = Element::None;
            if (!open.empty()) {
                if (open.back() == Element::Object)
                    object = nullptr;
                open.pop_back();
                modelClosed = open.empty();
            }
            break;
        default:
            lastStart = Element::None;
            break;
        }
    }
}

std::string ThreeMfModelParser::State::pump(bool last)
{
    for (;;) {
        const std::string_view rest = std::string_view(pending).substr(pendingBegin);
        if (scanning != Element::None) {
            std::vector<Point>& vertices = object->mesh.vertices;
            const ThreeMfRunScan scan = scanning == Element::Vertices
                                            ? scanThreeMfVertices(rest, vertices)
                                            : scanThreeMfTriangles(rest, vertices.size(), object->mesh.triangles);
            pendingBegin += scan.consumed;
            scannedLines += scan.lines;
            if (scan.needsMoreBytes && !last)
                break;
            scanning = Element::None; // the reader goes on from here
            continue;
        }
        const std::size_t tag = nextRunTag(rest, 0);
        const std::size_t end = tag == std::string_view::npos ? std::string_view::npos : tagEnd(rest, tag);
        if (end == std::string_view::npos) {
            // No whole run tag yet: the reader takes all but what could begin one.
            std::size_t keep = 0;
            if (!last) {
                const std::size_t opening = tag != std::string_view::npos ? tag : rest.rfind('<');
                if (opening != std::string_view::npos &&
                    (tag != std::string_view::npos || rest.size() - opening < runTagHeldBack))
                    keep = rest.size() - opening;
            }
            giveReader(rest.size() - keep);
            if (std::string problem = this->run(); !problem.empty())
                return problem;
            break;
        }
        lastStart = Element::None;
        giveReader(end + 1);
        if (std::string problem = this->run(); !problem.empty())
            return problem;
        // A run starts when the reader's last token was this very tag, opening a core run
        // of the object being read; an empty-element tag <vertices/> has ended already.
        if (lastStart != Element::None && !open.empty() && open.back() == lastStart && rest[end - 1] != '/') {
            // The scanner reads UTF-8 only; the reader knows the declared encoding by now.
            const QStringView encoding = reader.documentEncoding();
            if (!encoding.isEmpty() && encoding.compare(u"UTF-8", Qt::CaseInsensitive) != 0) {
                scannable = false;
                giveReader(pending.size() - pendingBegin);
                return this->run();
            }
            scanning = lastStart;
        }
    }
    pending.erase(0, pendingBegin);
    pendingBegin = 0;
    return {};
}

ThreeMfModelParser::ThreeMfModelParser(std::string partName) : state(std::make_unique<State>())
{
    state->partName = std::move(partName);
}

ThreeMfModelParser::~ThreeMfModelParser() = default;

std::string ThreeMfModelParser::feed(std::string_view chunk)
{
    if (!state->scannable && !chunk.empty()) {
        // A part in UTF-16 or UTF-32 starts with a byte order mark or a zero byte.
        const auto first = static_cast<unsigned char>(chunk[0]);
        state->scannable = first != 0xFE && first != 0xFF && first != 0 && (chunk.size() < 2 || chunk[1] != 0);
    }
    if (!state->scannable.value_or(true)) {
        state->reader.addData(QByteArray(chunk.data(), static_cast<qsizetype>(chunk.size())));
        return state->run();
    }
    state->pending.append(chunk);
    return state->pump(false);
}

std::string ThreeMfModelParser::finish()
{
    if (state->scannable.value_or(false) && !state->pending.empty()) {
        if (std::string problem = state->pump(true); !problem.empty())
            return problem;
    }
    if (!state->modelClosed)
        return state->partName + ": the model part ends early";
    return {};
}

ThreeMfModel& ThreeMfModelParser::model()
{
    return state->model;
}

} // namespace ZedirOruveved

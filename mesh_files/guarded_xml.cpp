/*
 * Maps the token a QXmlStreamReader has just read to the text of the rule it breaks, or to an
 * empty text when it breaks none, and keeps the count of open elements as it goes.
 */
#include "guarded_xml.h"

namespace ZedirOruveved {

std::string guardedXmlTokenProblem(const QXmlStreamReader& reader, int& depth)
{
    switch (reader.tokenType()) {
    case QXmlStreamReader::DTD:
        return "holds a document type declaration, which is refused";
    case QXmlStreamReader::EntityReference:
        return "holds an entity reference, which is refused";
    case QXmlStreamReader::StartElement:
        // The depth rises before the check, so with a maximum of 64 the 65th nested start element
        // is the first one refused.
        if (++depth > XmlLimits::maximumDepth)
            return "nests elements deeper than " + std::to_string(XmlLimits::maximumDepth) + " levels";
        return {};
    case QXmlStreamReader::EndElement:
        // Only start elements raise the depth, so a balanced document brings it back to where it
        // began.
        --depth;
        return {};
    case QXmlStreamReader::Invalid:
        switch (reader.error()) {
        case QXmlStreamReader::NoError:
        case QXmlStreamReader::PrematureEndOfDocumentError:
            return {};
        case QXmlStreamReader::NotWellFormedError:
            // Undeclared entities land here too: without a DTD none can be declared.
            return "is not well-formed XML";
        case QXmlStreamReader::UnexpectedElementError:
        case QXmlStreamReader::CustomError:
            return "is not readable XML";
        }
        // Reached only for an error value the inner switch does not name.
        return "is not readable XML";
    default:
        return {};
    }
}

} // namespace ZedirOruveved

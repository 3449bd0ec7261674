#pragma once
// The rules every XML part of a package is read under, whatever it holds: no document
// type declaration (so no entity can be declared, expanded or fetched), no reference to
// an undeclared entity, elements nested at most XmlLimits::maximumDepth deep. They are
// checked token by token as a QXmlStreamReader reads, so a refused part costs no more
// than the bytes read up to the fault.

#include <QXmlStreamReader>

#include <string>

namespace ZedirOruveved {

namespace XmlLimits {
constexpr int maximumDepth = 64; // a 3MF model needs 6 levels; extensions add a few
} // namespace XmlLimits

// Checks the token `reader` has just read; returns the problem, or an empty text.
// `depth` counts the open elements and is kept up to date.
// - Reports the reader's own errors too, except that the data ran out
//   (QXmlStreamReader::PrematureEndOfDocumentError), which the caller decides on.
std::string guardedXmlTokenProblem(const QXmlStreamReader& reader, int& depth);

} // namespace ZedirOruveved

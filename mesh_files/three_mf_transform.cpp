/*
 * Parses, composes and applies 3MF's 12-number affine transforms. Each transform carries an
 * identity flag that compose and apply test first, so an identity step costs nothing and changes
 * no bit of a coordinate.
 */
#include "three_mf_transform.h"

#include <charconv>
#include <cmath>

namespace ZedirOruveved {
namespace {

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// An exact comparison with a default transform's numbers, so a composition that lands exactly on
// the identity is flagged as well.
bool isIdentity(const std::array<double, 12>& m)
{
    return m == ThreeMfTransform{}.m;
}

} // namespace

std::string parseThreeMfTransform(std::string_view text, ThreeMfTransform& transform)
{
    std::array<double, 12> m{};
    std::size_t count = 0;
    const char* position = text.data();
    const char* const end = text.data() + text.size();
    for (;;) {
        while (position != end && isXmlSpace(*position))
            ++position;
        if (position == end)
            break;
        // Checked before the thirteenth number is read, so a long list is refused at its first
        // extra number.
        if (count == m.size())
            return "transform holds more than 12 numbers";
        const char* start = position;
        while (position != end && !isXmlSpace(*position))
            ++position;
        // std::from_chars takes no leading plus sign; a lone "+" leaves start equal to position
        // and is refused below.
        if (*start == '+')
            ++start;
        double value = 0;
        const auto [stop, error] = std::from_chars(start, position, value);
        if (error != std::errc() || stop != position || start == position)
            return "transform holds something that is not a number";
        // from_chars reads "inf" and "nan" as values, so finiteness needs a check of its own.
        if (!std::isfinite(value))
            return "transform holds a non-finite number";
        m[count++] = value;
    }
    if (count != m.size())
        return "transform holds " + std::to_string(count) + " numbers instead of 12";
    transform.m = m;
    transform.identity = isIdentity(m);
    return {};
}

ThreeMfTransform composeThreeMfTransforms(const ThreeMfTransform& inner, const ThreeMfTransform& outer)
{
    if (inner.identity)
        return outer;
    if (outer.identity)
        return inner;
    // Rows r of the 4x3 matrices: the linear rows 0..2 and the translation row 3.
    const auto& a = inner.m;
    const auto& b = outer.m;
    ThreeMfTransform composed;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column) {
            double value = a[row * 3 + 0] * b[0 * 3 + column] + a[row * 3 + 1] * b[1 * 3 + column] +
                           a[row * 3 + 2] * b[2 * 3 + column];
            // Points are row vectors times the matrix: the inner translation row passes through
            // the outer linear part and then gains the outer translation. An inner translation (1,
            // 0, 0) under an outer uniform scale of 2 gives the translation (2, 0, 0).
            if (row == 3)
                value += b[9 + column];
            composed.m[row * 3 + column] = value;
        }
    }
    composed.identity = isIdentity(composed.m);
    return composed;
}

Point applyThreeMfTransform(const ThreeMfTransform& transform, const Point& point)
{
    if (transform.identity)
        return point;
    const auto& m = transform.m;
    return {point.x * m[0] + point.y * m[3] + point.z * m[6] + m[9],
            point.x * m[1] + point.y * m[4] + point.z * m[7] + m[10],
            point.x * m[2] + point.y * m[5] + point.z * m[8] + m[11]};
}

} // namespace ZedirOruveved

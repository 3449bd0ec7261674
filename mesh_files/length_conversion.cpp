#include "length_conversion.h"

#include <cstdint>

namespace ZedirOruveved {
namespace {

// Each unit in microns, the smallest of them, so that every ratio is a ratio of integers.
std::uint64_t micronsPerUnit(LengthUnit unit)
{
    switch (unit) {
    case LengthUnit::Micron:
        return 1;
    case LengthUnit::Millimeter:
        break;
    case LengthUnit::Centimeter:
        return 10'000;
    case LengthUnit::Inch:
        return 25'400;
    case LengthUnit::Foot:
        return 304'800;
    case LengthUnit::Meter:
        return 1'000'000;
    }
    return 1'000;
}

std::uint64_t greatestCommonDivisor(std::uint64_t a, std::uint64_t b)
{
    while (b != 0) {
        const std::uint64_t rest = a % b;
        a = b;
        b = rest;
    }
    return a;
}

// value · numerator / denominator with the fraction in lowest terms: one multiplication or
// one division when the other term is 1. The terms stay below 2^20, so each is exact as a double.
struct LengthRatio {
    double numerator = 1.0;
    double denominator = 1.0;

    double apply(double value) const
    {
        if (denominator == 1.0)
            return value * numerator;
        if (numerator == 1.0)
            return value / denominator;
        return value * numerator / denominator;
    }
};

LengthRatio ratioBetween(LengthUnit from, LengthUnit to)
{
    const std::uint64_t numerator = micronsPerUnit(from);
    const std::uint64_t denominator = micronsPerUnit(to);
    const std::uint64_t common = greatestCommonDivisor(numerator, denominator);
    return {static_cast<double>(numerator / common), static_cast<double>(denominator / common)};
}

} // namespace

double convertedLength(double value, LengthUnit from, LengthUnit to)
{
    if (from == to)
        return value;
    return ratioBetween(from, to).apply(value);
}

void convertMeshLength(PrintMesh& mesh, LengthUnit from, LengthUnit to)
{
    if (from == to)
        return;
    const LengthRatio ratio = ratioBetween(from, to);
    for (Point& point : mesh.vertices) {
        point.x = ratio.apply(point.x);
        point.y = ratio.apply(point.y);
        point.z = ratio.apply(point.z);
    }
}

} // namespace ZedirOruveved

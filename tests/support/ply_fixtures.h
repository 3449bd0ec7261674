#pragma once
// Binary PLY files in the layouts our writer never makes (it writes little-endian doubles
// and int indices): both byte orders, 8-, 16- and 32-bit integers, floats and doubles,
// and a vertex property the reader must step over. The tests read them back, the fuzz
// seeds start from them.

#include "geometry/print_mesh.h"

#include <string>
#include <vector>

namespace ZedirOruveved::TestPly {

// One layout: the byte order, the coordinates' type, the extra vertex property's type,
// and the face list's count and index types, each by its PLY name.
struct Layout {
    const char* name;
    bool bigEndian;
    const char* coordinate;
    const char* extra;
    const char* count;
    const char* index;
};

// Big-endian floats, doubles and 16-bit values, little-endian 16-bit values and doubles.
const std::vector<Layout>& layouts();

// `mesh` as a binary PLY file in `layout`. Its coordinates and indices must be exact in
// the layout's types (small integers are exact in all of them).
std::string binaryPly(const PrintMesh& mesh, const Layout& layout);

} // namespace ZedirOruveved::TestPly

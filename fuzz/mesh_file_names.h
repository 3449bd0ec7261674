#pragma once
// The file names whose extensions the mesh file fuzzer picks from with the first byte of
// its input; the seeds start with the index of their format's name.

#include <cstddef>
#include <iterator>

namespace ZedirOruveved::FuzzMeshFiles {

constexpr const char* fileNames[] = {"fuzz.stl", "fuzz.obj", "fuzz.off", "fuzz.ply", "fuzz.3mf"};
constexpr std::size_t fileNameCount = std::size(fileNames);

} // namespace ZedirOruveved::FuzzMeshFiles

#pragma once
// Parsing a 3MF model part as it streams out of its package, chunk by chunk, into a
// ThreeMfModel. Elements of the 3MF core namespace are read; elements of any other
// namespace, and core elements out of their place, are skipped whole.
// - The part is read under the guarded XML rules (no DTD, no entities, bounded depth).
// - Refused: a unit 3MF does not name, a required extension that is not implemented
//   (named in the problem), a part of another package part (production extension paths),
//   an id or index that is not a number in its range, a triangle corner past its
//   object's vertices, a coordinate or transform number that is not finite, an object
//   holding both a mesh and components, two objects with one id.
// - Each problem names the part and its line.

#include "three_mf_model.h"

#include <memory>
#include <string>
#include <string_view>

namespace ZedirOruveved {

class ThreeMfModelParser {
  public:
    // `partName` is the model part's name in the package, used in problems and to tell
    // references into this part from references into others.
    explicit ThreeMfModelParser(std::string partName);
    ~ThreeMfModelParser();
    ThreeMfModelParser(const ThreeMfModelParser&) = delete;
    ThreeMfModelParser& operator=(const ThreeMfModelParser&) = delete;

    // Parses the next bytes of the part; returns the problem, or an empty text.
    std::string feed(std::string_view chunk);

    // Ends the part; returns the problem (an unfinished document among them), or an
    // empty text when model() holds the whole model.
    std::string finish();

    ThreeMfModel& model();

  private:
    struct State;
    std::unique_ptr<State> state;
};

} // namespace ZedirOruveved

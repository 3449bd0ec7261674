#pragma once
// Gives a container's storage back at once. Assigning `{}` to a vector only empties it
// (the braces pick the initializer-list assignment, which keeps the capacity), so a large
// working array would stay held until its scope ends.

namespace ZedirOruveved::Engine {

template <typename Container> void releaseStorage(Container& container)
{
    Container().swap(container);
}

} // namespace ZedirOruveved::Engine

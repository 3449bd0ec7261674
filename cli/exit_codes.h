#pragma once
// The exit codes of mesh-boolean; "mesh-boolean --help" lists them for users.

namespace ZedirOruveved::ExitCodes {

constexpr int success = 0;    // the Boolean's result was written; the analysed mesh is accepted
constexpr int refused = 1;    // the Boolean was refused or failed; the analysed mesh is rejected
constexpr int usage = 2;      // the command line is wrong
constexpr int unreadable = 3; // an input file is missing, unreadable or not a mesh file
constexpr int unwritable = 4; // an output file cannot be written
constexpr int internal = 5;   // an unexpected failure, such as exhausted memory
// Interrupted by a signal during an isolated Boolean: this plus the signal's number (130
// for SIGINT, 143 for SIGTERM, 129 for SIGHUP), as shells report a process a signal ended.
constexpr int interruptedBase = 128;

} // namespace ZedirOruveved::ExitCodes

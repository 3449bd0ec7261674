#pragma once
// The worker's exit codes: how far one run got. Code 0 means "output.bin" was written;
// the Boolean itself may still have failed, which the status inside the file says.
// Code 1 is never used. The parent treats every code but 0 as a failed worker, and a
// command line reports the others by their cause. Part of the exchange between the two.

namespace ZedirOruveved {

enum class WorkerExitCode : int {
    Written = 0,          // "output.bin" written and flushed
    Refused = 2,          // not exactly one argument, or the containment failed; no file touched
    InputUnreadable = 3,  // "input.bin" over 16 MiB, missing or not readable
    InputMalformed = 4,   // "input.bin" refused by its reader
    ResultTooLarge = 5,   // result over 100,000 triangles or 300,000 vertices; nothing written
    OutputUnopenable = 6, // "output.bin" cannot be opened for writing
    OutputUnwritable = 7, // the stream went into error, or the flush failed
    Exception = 8,        // a standard exception escaped (an allocation refused under the cap)
};

} // namespace ZedirOruveved

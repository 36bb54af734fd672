// The end of every run: output that never reached its destination is a failure.
#pragma once

namespace nlt::cli {

// Flushes and closes standard output. When something written to it was lost
// (a full disk, a closed pipe, a write error at any time), prints one line on
// standard error and turns a successful `code` into kExitFailure; any other
// code is kept. Nothing written and a closed descriptor is no loss.
int CloseStandardOutput(int code);

}  // namespace nlt::cli

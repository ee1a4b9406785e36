// The script's output and the engine's error reports, sent to one process-wide sink.
#pragma once

namespace qjsloop {

// Receives one record per call: a line of print() or console.log() (arguments joined by one
// blank), or an error report of the engine (message and stack); never the trailing newline. It
// is called from worker threads too.
using Printer = void (*)(const char* text, int length);

// Process-wide. NULL (the default) restores the engine's own output: print() to stdout, error
// reports to stderr.
void SetPrinter(Printer printer);

}  // namespace qjsloop

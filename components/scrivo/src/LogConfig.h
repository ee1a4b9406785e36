// Settings of the log manager and the text form they are configured with.
//
// Configuration text: one "key = value" per line; blank lines and lines starting with '#' or ';'
// are skipped, and a '#' after a value starts a comment. Keys (case-insensitive):
//   name       logger name: tag of the default file names and text handed to the file builder
//   path       folder of the log files ("" = the working folder); made when missing
//   level      lowest level written: 0..5 or verbose, debug, info, warn, error, fatal
//   fileline   1/0: append "(file:line function)" to each record
//   display    1/0: also write each record to standard output
//   outfile    1/0: write records to log files
//   limitsize  bytes per file before the next file is started (0 = no limit); k/m/g suffixes
//   maxfiles   how many files of one run are kept, oldest removed first (0 = keep all)
//   enable     1/0: the logger on or off
// Booleans also take true/false, on/off, yes/no. An unknown key or a bad value rejects the whole
// text and changes nothing.
#pragma once
#include <string>

namespace scrivo {

struct LogSettings {
  std::string name = "kuvo";
  std::string path;
  int level = 2;  // info
  bool fileline = false;
  bool display = false;
  bool outfile = true;
  unsigned int limitsize = 10u * 1024 * 1024;
  int maxfiles = 0;
  bool enable = true;
};

// Parses `text` over `inout`. On failure `inout` is unchanged and `err` (when given) says why.
bool ParseLogConfig(const std::string& text, LogSettings& inout, std::string* err = nullptr);

// Level from a number or a name; false when neither.
bool ParseLogLevel(const std::string& text, int& level);

}  // namespace scrivo

// The table that the hostile tests are written in: each row is the body of a script's main, run
// through the real launcher, that prints its findings as "R ..." lines; a row passes when the
// process ends cleanly (exit 0, no sanitizer report in the sanitizer build) with those lines.
#pragma once

#include <string>
#include <vector>

namespace hostile {

struct Row {
  const char* name;
  const char* body;               // main's body; prints its findings with print("R " + ...)
  std::vector<std::string> want;  // the "R" lines, in order; one ending in "..." is a prefix
  // The script keeps a reference it cannot give back (an address of a class without a script
  // class), which the leak check at exit would report.
  bool keepsReference = false;
};

// Runs each row in a fresh install. Besides "kuvo4", "os" and "std" a row's script has:
// - `show(f)`: what f returns, as text, or "<error name>: <message>" when it throws;
// - `slice(ms)`: runs the message loop for a while, so posted work and timers get their turn;
// - app1's layout helpers (`useLayouts()`, `lp(x, y)`, `click(host, x, y)`, ...) over "layout:main" (a
//   320x120 host: a text id 10 at 10,10,-10,40, buttons id 11 at 10,60,150,100 and id 2 at
//   160,60,-10,100), "layout:lists" (a 300x200 host: a list view "lv" at 0,0,150,200 and a tree
//   view "tv" at 150,0,300,200, rows of 20 pixels) and "animator:short" (10 ms, 0 to 10);
// - `probe`: the windows tests' module, which drops files on a window (probe.DropFiles(hwnd, x, y,
//   "a|b")).
void RunRows(const std::vector<Row>& rows);

}  // namespace hostile

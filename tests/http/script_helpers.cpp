/*
 * Supplies the script prelude and picks out the result lines that scripts print through out().
 */
#include "script_helpers.h"

namespace scripttest {

std::string ThreadPrelude() {
  return std::string("import { threadId } from \"") + KUVO_THREADID_MODULE +
         "\";\n"
         "let scriptThread = 0;\n"
         "function onThread(name) { if (threadId() !== scriptThread) print('WRONG THREAD ' + name); }\n"
         "function out(...a) { print('R ' + a.join(' ')); }\n";
}

std::vector<std::string> Results(const e2e::RunResult& r) {
  std::vector<std::string> lines;
  // Searches stderr before stdout; substr(9) cuts the nine characters of "qjs[2] R " from each
  // matched line.
  for (const std::string& l : e2e::RunResult::Lines(r.err + r.out, "qjs[2] R ")) lines.push_back(l.substr(9));
  return lines;
}

}  // namespace scripttest

/*
 * Reads the "key = value" configuration into a working copy of LogSettings and copies it back only
 * when every line is accepted, so one bad line leaves the caller's settings as they were. Helpers
 * trim, lower-case and parse booleans, levels and unsigned sizes with binary suffixes;
 * ParseLogLevel is also available on its own.
 */
#include "LogConfig.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>

namespace scrivo {

namespace {

// Bytes go through unsigned char so isspace never sees a negative value.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return (char)std::tolower(c); });
  return s;
}

bool ParseBool(const std::string& v, bool& out) {
  std::string l = Lower(v);
  // Comma operator: stores the value, then returns true.
  if (l == "1" || l == "true" || l == "on" || l == "yes") return out = true, true;
  if (l == "0" || l == "false" || l == "off" || l == "no") return out = false, true;
  return false;
}

bool ParseUnsigned(const std::string& v, unsigned long long max, unsigned long long& out) {
  // A leading digit is required so strtoull never accepts a sign or leading space, and "-1" cannot
  // wrap to a huge number.
  if (v.empty() || !std::isdigit(static_cast<unsigned char>(v[0]))) return false;
  errno = 0;
  char* end = nullptr;
  unsigned long long n = std::strtoull(v.c_str(), &end, 10);
  // errno catches ERANGE from values too large for unsigned long long.
  if (errno) return false;
  std::string suffix = Lower(Trim(end));
  unsigned long long mul = 1;
  if (suffix == "k" || suffix == "kb")
    mul = 1024ull;
  else if (suffix == "m" || suffix == "mb")
    mul = 1024ull * 1024;
  else if (suffix == "g" || suffix == "gb")
    mul = 1024ull * 1024 * 1024;
  else if (!suffix.empty())
    return false;
  // Overflow check done by division; for example "4g" against an unsigned int maximum: 4 >
  // 4294967295 / 1073741824 = 3, so it is rejected.
  if (n > max / mul) return false;
  out = n * mul;
  return true;
}

}  // namespace

bool ParseLogLevel(const std::string& text, int& level) {
  static const char* const kNames[] = {"verbose", "debug", "info", "warn", "error", "fatal"};
  std::string l = Lower(Trim(text));
  // Names map by position to levels 0 through 5.
  for (int i = 0; i < 6; ++i)
    if (l == kNames[i]) return level = i, true;
  if (l == "warning") return level = 3, true;
  // A single digit 0 to 5 is taken as the level itself.
  if (l.size() == 1 && l[0] >= '0' && l[0] <= '5') return level = l[0] - '0', true;
  return false;
}

bool ParseLogConfig(const std::string& text, LogSettings& inout, std::string* err) {
  LogSettings s = inout;
  size_t pos = 0;
  int lineNo = 0;
  // Messages carry the 1-based number of the line being parsed.
  auto fail = [&](const std::string& why) {
    if (err) *err = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  // `<=` lets the last line without a newline be parsed; text ending in '\n' yields one final
  // empty line, which is skipped.
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(pos, nl - pos);
    pos = nl + 1;
    ++lineNo;
    line = Trim(line);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    // Any '#' ends the value, so a value cannot contain '#'.
    size_t hash = line.find('#');
    if (hash != std::string::npos) line = Trim(line.substr(0, hash));
    size_t eq = line.find('=');
    if (eq == std::string::npos) return fail("expected key = value");
    std::string key = Lower(Trim(line.substr(0, eq)));
    std::string value = Trim(line.substr(eq + 1));
    bool ok = true;
    unsigned long long n = 0;
    if (key == "name") {
      // `name` must not be empty; `path` may be, meaning the working folder.
      ok = !value.empty();
      if (ok) s.name = value;
    } else if (key == "path") {
      s.path = value;
    } else if (key == "level") {
      ok = ParseLogLevel(value, s.level);
    } else if (key == "fileline") {
      ok = ParseBool(value, s.fileline);
    } else if (key == "display") {
      ok = ParseBool(value, s.display);
    } else if (key == "outfile") {
      ok = ParseBool(value, s.outfile);
    } else if (key == "enable") {
      ok = ParseBool(value, s.enable);
    } else if (key == "limitsize") {
      // Bounds follow the field types: unsigned int for limitsize, int for maxfiles.
      ok = ParseUnsigned(value, std::numeric_limits<unsigned int>::max(), n);
      if (ok) s.limitsize = (unsigned int)n;
    } else if (key == "maxfiles") {
      ok = ParseUnsigned(value, std::numeric_limits<int>::max(), n);
      if (ok) s.maxfiles = (int)n;
    } else {
      return fail("unknown key '" + key + "'");
    }
    if (!ok) return fail("bad value for '" + key + "'");
  }
  inout = s;
  return true;
}

}  // namespace scrivo

/*
 * Builds log file names by asking a script callback. The string it returns is converted to UTF-8
 * and copied, with its terminator, into the caller's buffer. Any failure answers FALSE.
 */
#include "JsLogFileBuilder.h"

#include <cstring>
#include <string>

JsLogFileBuilder::JsLogFileBuilder(JSContext* ctx)
    : ScriptCallbacks(ctx, qjsbind::CallbackThis::kHandlerOrSelf, {&onBuildOutputFile}) {}

// TRUE when the callback returned a text that fits the buffer with its terminator.
BOOL JsLogFileBuilder::buildOutputFile(char* pszFileName, int nLen, const char* pszLogName, unsigned long pid,
                                       int nFileIndex) const {
  if (!pszFileName || nLen <= 0) return FALSE;
  qjsbind::Reply r = Invoke(onBuildOutputFile, pszLogName, pid, nFileIndex);
  if (!r.returned() || !r.value().IsString()) return FALSE;
  std::string name;
  // For example, with nLen 8 a name of up to 7 bytes is accepted. A name of 8 bytes would leave no
  // room for the terminator copied next.
  if (!qjsbind::ConvUtf8(r.value().context(), r.value().get(), name) || name.size() >= static_cast<size_t>(nLen))
    return FALSE;
  memcpy(pszFileName, name.c_str(), name.size() + 1);
  return TRUE;
}

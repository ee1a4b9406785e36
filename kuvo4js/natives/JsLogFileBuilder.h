// JsLogFileBuilder lets a script name the log files: the log manager calls buildOutputFile, which
// asks the script callback onBuildOutputFile. The callback runs on the script thread only; called
// from any other thread, or once the script object is gone, the builder answers FALSE.
//
// Lifetime: the script object holds one reference, the log manager another. The finalizer gives up
// the script's side only.
#pragma once

#include <kuvo4/kuvo4.h>

#include "qjsbind.h"

class JsLogFileBuilder : public KUVO::TObjRefImpl<KUVO::IOutputFileBuilder>,
                         public qjsbind::ScriptCallbacks<JsLogFileBuilder> {
 public:
  explicit JsLogFileBuilder(JSContext* ctx);

  BOOL buildOutputFile(char* pszFileName, int nLen, const char* pszLogName, unsigned long pid,
                       int nFileIndex) const override;

  // The callback's `this` is cbHandler when it holds an object, else the builder's own script object.
  qjsbind::Value onBuildOutputFile;
};

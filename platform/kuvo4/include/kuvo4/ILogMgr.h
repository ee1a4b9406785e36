// Log manager interface, implemented by the log component.
#pragma once
#include "kuvo4_def.h"

namespace KUVO {

struct IOutputFileBuilder : public IObjRef {
  // Writes a zero-terminated log file name into `pszFileName` (size `nLen` bytes); TRUE when done.
  virtual BOOL buildOutputFile(char* pszFileName, int nLen, const char* pszLogName, unsigned long pid,
                               int nFileIndex) const = 0;
};

struct ILogMgr : public IObjRef {
  virtual BOOL config(const char* pszConfigFile) = 0;
  virtual BOOL configFromString(const char* pszConfig) = 0;
  virtual BOOL start() = 0;
  virtual BOOL stop() = 0;
  // TRUE when records of `level` are to be logged. Any thread.
  virtual BOOL prePushLog(int level) = 0;
  // Hands over one record. Any thread.
  virtual BOOL pushLog(int level, const char* tag, const char* msg, const char* file, int line, const char* func,
                       void* retAddr) = 0;
  virtual BOOL isLoggerEnable() const = 0;
  virtual BOOL enableLogger(BOOL bEnable) = 0;
  virtual BOOL setLoggerName(const char* pszName) = 0;
  virtual BOOL setLoggerPath(const char* pszPath) = 0;
  virtual BOOL setLoggerLevel(int nLevel) = 0;
  virtual BOOL setLoggerFileLine(BOOL bEnable) = 0;
  virtual BOOL setLoggerDisplay(BOOL bEnable) = 0;
  virtual BOOL setLoggerOutFile(BOOL bEnable) = 0;
  virtual BOOL setLoggerLimitsize(unsigned int limitSize) = 0;
  // Keeps a reference; the builder is called on the thread that configured the manager.
  virtual void setOutputFileBuilder(IOutputFileBuilder* pOutputFileBuilder) = 0;
};

}  // namespace KUVO

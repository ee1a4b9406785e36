// Component entry of libscrivo.
#include "LogMgr.h"

extern "C" __attribute__((visibility("default"))) BOOL SCreateInstance(IObjRef** ppObj) {
  if (!ppObj) return FALSE;
  *ppObj = new scrivo::LogMgr();
  return TRUE;
}

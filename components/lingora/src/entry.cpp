// Component entry of liblingora.
#include "TranslatorMgr.h"

// Exported factory for the translator manager; a null out-pointer gives FALSE.
extern "C" __attribute__((visibility("default"))) BOOL SCreateInstance(IObjRef** ppObj) {
  if (!ppObj) return FALSE;
  *ppObj = new lingora::TranslatorMgr();
  return TRUE;
}

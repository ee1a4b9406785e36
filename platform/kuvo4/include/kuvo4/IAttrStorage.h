// Per-window attribute storage that an application can supply.
#pragma once
#include "kuvo4_def.h"

namespace KUVO {

struct IAttrStorage : public IObjRef {
  virtual void OnSetAttribute(const IStringW* strName, const IStringW* strValue, BOOL bHandled) = 0;
  virtual BOOL OnGetAttribute(const IStringW* strName, IStringW* strValue) const = 0;
};

struct IAttrStorageFactory : public IObjRef {
  // S_OK with a new storage (one reference for the caller), S_FALSE when declined, E_FAIL.
  virtual HRESULT CreateAttrStorage(IWindow* owner, IAttrStorage** ppAttrStorage) const = 0;
};

}  // namespace KUVO

// The framework's object: the base interface of windows, events, painters, skins and animations.
// Slot orders are binary contracts: append only.
#pragma once
#include "kuvo4_def.h"

namespace KUVO {

// Told of every attribute set on an object (name, value, loading); its answer is not used.
typedef int (*FunAttrHandler)(IObject* pObj, const IStringW* strName, const IStringW* strValue, BOOL bLoading);

// Slots 3-18 (after the three of IObjRef). The 8-bit (UTF-8) variants carry an "A".
struct IObject : public IObjRef {
  // Non-zero when the object is of that framework class (its own class name or a base's).
  virtual BOOL IsClass(const wchar_t* lpszName) const = 0;
  virtual const wchar_t* GetObjectClass() const = 0;
  virtual int GetObjectType() const = 0;
  virtual int GetID() const = 0;
  virtual void SetID(int nID) = 0;
  // NULL for an object without a name.
  virtual const wchar_t* GetName() const = 0;
  virtual const char* GetNameA() const = 0;
  virtual void SetName(const wchar_t* pszName) = 0;
  virtual BOOL InitFromXml(IXmlNode* pXmlNode) = 0;
  // Called once InitFromXml has read the node.
  virtual void OnInitFinished(IXmlNode* pXmlNode) = 0;
  virtual int SetAttributeW(const wchar_t* pszAttr, const wchar_t* pszValue, BOOL bLoading) = 0;
  virtual int SetAttributeA(const char* pszAttr, const char* pszValue, BOOL bLoading) = 0;
  virtual BOOL HasAttribute(const wchar_t* pszAttr) const = 0;
  // Non-zero, with the value written into `strValue`, when the attribute exists.
  virtual BOOL GetAttribute(const wchar_t* pszAttr, IStringW* strValue) const = 0;
  virtual BOOL GetAttributeA(const char* pszAttr, IStringA* strValue) const = 0;
  virtual void SetAttrHandler(FunAttrHandler handler) = 0;
};

}  // namespace KUVO

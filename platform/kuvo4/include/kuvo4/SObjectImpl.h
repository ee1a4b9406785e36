// The framework's object implementation shared by windows, painters and events: id, name,
// attributes and the attribute handler over any interface T that derives from IObject.
#pragma once
#include <cwchar>
#include <list>
#include <string>
#include <utility>

#include "IObject.h"

namespace KUVO {

namespace detail {
// UTF-8 <-> wide (UTF-32) text for the framework's own bookkeeping.
inline std::string ToUtf8(const wchar_t* text) {
  if (!text || !*text) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, NULL, 0, NULL, NULL);
  if (n <= 1) return std::string();
  std::string out((size_t)n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], n, NULL, NULL);
  out.resize((size_t)n - 1);
  return out;
}
inline std::wstring ToWide(const char* text) {
  if (!text || !*text) return std::wstring();
  int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, NULL, 0);
  if (n <= 1) return std::wstring();
  std::wstring out((size_t)n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, &out[0], n);
  out.resize((size_t)n - 1);
  return out;
}
}  // namespace detail

// Implements the IObject operations of T. The class name comes from the derived class
// (GetObjectClass); IsClass accepts that name. Attributes keep their order of first setting, and
// a value's text stays where it is until the attribute is set again.
// "id" and "name" set the object's id and name as well as being kept.
template <class T>
class TObjectImpl : public T {
 public:
  TObjectImpl() : m_nID(0), m_bNamed(false), m_attrHandler(NULL) {}
  virtual ~TObjectImpl() {}

  BOOL IsClass(const wchar_t* lpszName) const override {
    const wchar_t* cls = this->GetObjectClass();
    return lpszName && cls && wcscmp(lpszName, cls) == 0;
  }
  int GetObjectType() const override { return 0; }
  int GetID() const override { return m_nID; }
  void SetID(int nID) override { m_nID = nID; }
  const wchar_t* GetName() const override { return m_bNamed ? m_strName.c_str() : NULL; }
  const char* GetNameA() const override { return m_bNamed ? m_strNameA.c_str() : NULL; }
  void SetName(const wchar_t* pszName) override {
    m_bNamed = pszName != NULL;
    m_strName = pszName ? pszName : L"";
    m_strNameA = detail::ToUtf8(pszName);
  }
  BOOL InitFromXml(IXmlNode* pXmlNode) override {
    if (!pXmlNode) return FALSE;
    for (IXmlAttr* attr = pXmlNode->FirstAttribute(); attr; attr = attr->Next())
      this->SetAttributeW(attr->Name(), attr->Value(), TRUE);
    this->OnInitFinished(pXmlNode);
    return TRUE;
  }
  void OnInitFinished(IXmlNode*) override {}
  int SetAttributeW(const wchar_t* pszAttr, const wchar_t* pszValue, BOOL bLoading) override {
    if (!pszAttr || !*pszAttr) return 0;
    const wchar_t* value = pszValue ? pszValue : L"";
    if (wcscmp(pszAttr, L"id") == 0) m_nID = (int)wcstol(value, NULL, 10);
    if (wcscmp(pszAttr, L"name") == 0) SetName(value);
    bool found = false;
    for (auto& a : m_attrs)
      if (a.first == pszAttr) {
        a.second = value;
        found = true;
        break;
      }
    if (!found) m_attrs.emplace_back(pszAttr, value);
    if (m_attrHandler) {
      SStringW name(pszAttr), val(value);
      m_attrHandler(this, &name, &val, bLoading);
    }
    return 1;
  }
  int SetAttributeA(const char* pszAttr, const char* pszValue, BOOL bLoading) override {
    if (!pszAttr) return 0;
    std::wstring value = detail::ToWide(pszValue);
    return this->SetAttributeW(detail::ToWide(pszAttr).c_str(), value.c_str(), bLoading);
  }
  BOOL HasAttribute(const wchar_t* pszAttr) const override { return FindAttr(pszAttr) != NULL; }
  BOOL GetAttribute(const wchar_t* pszAttr, IStringW* strValue) const override {
    const std::wstring* v = FindAttr(pszAttr);
    if (!v) return FALSE;
    if (strValue) strValue->Assign2(v->c_str(), (int)v->size());
    return TRUE;
  }
  BOOL GetAttributeA(const char* pszAttr, IStringA* strValue) const override {
    if (!pszAttr) return FALSE;
    const std::wstring* v = FindAttr(detail::ToWide(pszAttr).c_str());
    if (!v) return FALSE;
    if (strValue) {
      std::string u = detail::ToUtf8(v->c_str());
      strValue->Assign2(u.c_str(), (int)u.size());
    }
    return TRUE;
  }
  void SetAttrHandler(FunAttrHandler handler) override { m_attrHandler = handler; }

  // Every attribute, in order.
  const std::list<std::pair<std::wstring, std::wstring>>& Attributes() const { return m_attrs; }

 protected:
  const std::wstring* FindAttr(const wchar_t* pszAttr) const {
    if (!pszAttr) return NULL;
    for (auto& a : m_attrs)
      if (a.first == pszAttr) return &a.second;
    return NULL;
  }

  int m_nID;
  bool m_bNamed;
  std::wstring m_strName;
  std::string m_strNameA;
  std::list<std::pair<std::wstring, std::wstring>> m_attrs;
  FunAttrHandler m_attrHandler;
};

}  // namespace KUVO

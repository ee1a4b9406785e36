// The framework's object implementation shared by windows, painters and events: id, name,
// attributes and the attribute handler over any interface T that derives from IObject.
#pragma once
#include <cwchar>
#include <string>
#include <vector>

#include "IObject.h"
#include "SAttrStore.h"
#include "TInlineString.h"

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
// An id's text of `size` characters (NUL-terminated too) as wcstol reads it (then cut to int),
// with plain digits read directly.
inline int ParseId(const wchar_t* text, size_t size) {
  if (size >= 1 && size <= 9) {  // one to nine digits: a plain number
    unsigned v = 0;
    size_t n = 0;
    for (; n < size && text[n] >= L'0' && text[n] <= L'9'; n++) v = v * 10 + (unsigned)(text[n] - L'0');
    if (n == size) return (int)v;
  }
  return (int)wcstol(text, NULL, 10);
}
}  // namespace detail

// Implements the IObject operations of T. The class name comes from the derived class
// (GetObjectClass); IsClass accepts that name. Attributes keep their order of first setting
// (SAttrStore); a value's text stays where it is until an attribute of the object is set.
// "id" and "name" set the object's id and name as well as being kept.
template <class T>
class TObjectImpl : public T {
 public:
  TObjectImpl() : m_nID(0), m_bNamed(false), m_bNameA(false), m_attrHandler(NULL) {}
  virtual ~TObjectImpl() {}

  BOOL IsClass(const wchar_t* lpszName) const override {
    const wchar_t* cls = this->GetObjectClass();
    return lpszName && cls && wcscmp(lpszName, cls) == 0;
  }
  int GetObjectType() const override { return 0; }
  int GetID() const override { return m_nID; }
  void SetID(int nID) override { m_nID = nID; }
  // Valid until the name changes.
  const wchar_t* GetName() const override { return m_bNamed ? m_strName.c_str() : NULL; }
  // The UTF-8 name is made when first asked for, and kept until the name changes.
  const char* GetNameA() const override {
    if (!m_bNamed) return NULL;
    if (!m_bNameA) {
      m_strNameA = detail::ToUtf8(m_strName.c_str());
      m_bNameA = true;
    }
    return m_strNameA.c_str();
  }
  void SetName(const wchar_t* pszName) override { AssignName(pszName, pszName ? wcslen(pszName) : 0); }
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
    const size_t nameSize = wcslen(pszAttr);
    KeepAttribute(SAttrName::Of(pszAttr, nameSize), pszAttr, nameSize, value, wcslen(value), bLoading);
    return 1;
  }
  int SetAttributeA(const char* pszAttr, const char* pszValue, BOOL bLoading) override {
    if (!pszAttr) return 0;
    std::wstring value = detail::ToWide(pszValue);
    return this->SetAttributeW(detail::ToWide(pszAttr).c_str(), value.c_str(), bLoading);
  }
  BOOL HasAttribute(const wchar_t* pszAttr) const override { return FindAttr(pszAttr) != NULL; }
  BOOL GetAttribute(const wchar_t* pszAttr, IStringW* strValue) const override {
    const SAttrValue* v = FindAttr(pszAttr);
    if (!v) return FALSE;
    if (strValue) strValue->Assign2(v->c_str(), (int)v->size());
    return TRUE;
  }
  BOOL GetAttributeA(const char* pszAttr, IStringA* strValue) const override {
    if (!pszAttr) return FALSE;
    const SAttrValue* v = FindAttr(detail::ToWide(pszAttr).c_str());
    if (!v) return FALSE;
    if (strValue) {
      std::string u = detail::ToUtf8(v->c_str());
      strValue->Assign2(u.c_str(), (int)u.size());
    }
    return TRUE;
  }
  void SetAttrHandler(FunAttrHandler handler) override { m_attrHandler = handler; }

  // Every attribute, in order.
  const SAttrStore& Attributes() const { return m_attrs; }

 protected:
  // Keeps the attribute (texts of the lengths given, the value NUL-terminated too; `known` is the
  // name's number), takes the id or name it gives, and tells the attribute handler.
  void KeepAttribute(SAttrName::Known known, const wchar_t* name, size_t nameSize, const wchar_t* value,
                     size_t valueSize, BOOL bLoading) {
    if (known == SAttrName::kId) m_nID = detail::ParseId(value, valueSize);
    if (known == SAttrName::kName) AssignName(value, valueSize);  // before the store: the value may be its own
    const SObjectAttr* kept = m_attrs.Set(name, nameSize, value, valueSize);
    if (m_attrHandler) TellAttrHandler(kept, bLoading);
  }
  void TellAttrHandler(const SObjectAttr* kept, BOOL bLoading) {
    SStringW n(kept->name.c_str()), v(kept->value.c_str());
    m_attrHandler(this, &n, &v, bLoading);
  }
  void AssignName(const wchar_t* pszName, size_t size) {
    m_bNamed = pszName != NULL;
    m_strName.assign(pszName, size);
    m_bNameA = false;
  }
  // Whether the object is named `text` (of `size` characters).
  bool NameIs(const wchar_t* text, size_t size) const { return m_bNamed && m_strName.equals(text, size); }
  // The value of an attribute; valid until an attribute of the object is set.
  const SAttrValue* FindAttr(const wchar_t* pszAttr) const {
    const SObjectAttr* a = pszAttr ? m_attrs.Find(pszAttr, wcslen(pszAttr)) : NULL;
    return a ? &a->value : NULL;
  }

  int m_nID;
  bool m_bNamed;
  mutable bool m_bNameA;
  TInlineString<8> m_strName;  // a copy of its own: the store's texts move as attributes are added
  mutable std::string m_strNameA;
  SAttrStore m_attrs;
  FunAttrHandler m_attrHandler;
};

}  // namespace KUVO

// A window's attributes, and the windows a layout element describes made under it.
#include <cwchar>

#include "internal.h"
#include "kuvo4/SWindow.h"

namespace KUVO {

namespace {
bool IsTrue(const wchar_t* v) { return v && *v && wcscmp(v, L"0") != 0 && wcscmp(v, L"false") != 0; }
}  // namespace

// ---- attributes ---------------------------------------------------------------------------------

int SWindow::SetAttributeW(const wchar_t* pszAttr, const wchar_t* pszValue, BOOL bLoading) {
  if (!pszAttr || !*pszAttr) return 0;
  const wchar_t* v = pszValue ? pszValue : L"";
  return SetAttribute(pszAttr, wcslen(pszAttr), v, wcslen(v), bLoading);
}

int SWindow::SetAttribute(const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue, size_t valueSize,
                          BOOL bLoading) {
  if (!pszAttr || !nameSize) return 0;
  const SAttrName::Known known = SAttrName::Of(pszAttr, nameSize);
  KeepAttribute(known, pszAttr, nameSize, pszValue, valueSize, bLoading);
  // Acted on as the caller gave it: an attribute handler may have set others meanwhile.
  switch (known) {
    case SAttrName::kPos:
      SetPos(pszValue);
      break;
    case SAttrName::kText:
      SetWindowText(pszValue);  // virtual: an edit control keeps its own text
      break;
    case SAttrName::kTip:
      SetToolTipText(pszValue);
      break;
    case SAttrName::kAlpha:
      SetAlpha((BYTE)wcstol(pszValue, nullptr, 10));
      break;
    case SAttrName::kLayer:
      SetLayer((int)wcstol(pszValue, nullptr, 10));
      break;
    case SAttrName::kEnable:
      EnableWindow(IsTrue(pszValue), TRUE);
      break;
    case SAttrName::kVisible:
      SetVisible(IsTrue(pszValue), TRUE);
      break;
    case SAttrName::kChecked:
      SetCheck(IsTrue(pszValue));
      break;
    default:
      break;
  }
  return 1;
}

// ---- reading a layout element -------------------------------------------------------------------

BOOL SWindow::InitFromXml(IXmlNode* pXmlNode) {
  if (!pXmlNode) return FALSE;
  AddRef();  // a handler may end the window while it loads
  if (const SXmlScopedNode* scoped = dynamic_cast<const SXmlScopedNode*>(pXmlNode)) {
    Load(*scoped);
  } else {
    m_nLoading++;
    for (IXmlAttr* attr = pXmlNode->FirstAttribute(); attr; attr = attr->Next())
      SetAttributeW(attr->Name(), attr->Value(), TRUE);
    OnInitFinished(pXmlNode);
    m_nLoading--;
  }
  Release();
  return TRUE;
}

// The caller holds a reference meanwhile (InitFromXml's, or CreateChild's as the window's maker).
void SWindow::Load(const SXmlScopedNode& node) {
  m_nLoading++;
  node.ForEachAttributeSized([this](const wchar_t* name, size_t nameSize, const wchar_t* value, size_t valueSize) {
    SetAttribute(name, nameSize, value, valueSize, TRUE);  // virtual: controls act on names of their own
  });
  const SXmlScopedNode* outer = m_loadingFrom;
  m_loadingFrom = &node;
  OnInitFinished(const_cast<SXmlScopedNode*>(&node));  // virtual: controls read elements of their own
  m_loadingFrom = outer;
  m_nLoading--;
}

void SWindow::OnInitFinished(IXmlNode* pXmlNode) {
  if (!pXmlNode) return;
  // The node Load reads is read in place, its children too.
  if (pXmlNode == m_loadingFrom) {
    const SXmlScopedNode& node = *m_loadingFrom;
    if (!node.HasChildNodes()) return;  // no text, no children: most elements of a layout
    if (!HasAttribute(L"text"))
      node.WithText([this](const wchar_t* text) {
        if (*text) SetWindowText(text);
      });
    node.ForEachElement([this](const wchar_t* tag, SXmlScopedNode* child) { CreateChild(tag, *child); });
    return;
  }
  if (!HasAttribute(L"text")) {
    const wchar_t* text = pXmlNode->Text();
    if (text && *text) SetWindowText(text);
  }
  for (IXmlNode* child = pXmlNode->FirstChild(); child; child = child->NextSibling()) {
    const wchar_t* tag = child->Name();
    if (!tag || !*tag) continue;  // text
    CreateChildOf(tag, child);
  }
}

// A window that cannot join (nested too deep) is not read, nor what its element holds.
void SWindow::CreateChild(const wchar_t* tag, const SXmlScopedNode& node) {
  SWindow* wnd = CreateByClass(tag);  // the maker's reference, kept while the window loads
  if (AttachChild(wnd, SWND_LAST)) wnd->Load(node);
  wnd->Release();
}

void SWindow::CreateChildOf(const wchar_t* tag, IXmlNode* node) {
  SWindow* wnd = CreateByClass(tag);
  if (AttachChild(wnd, SWND_LAST)) wnd->InitFromXml(node);
  wnd->Release();
}

BOOL SWindow::CreateChildrenFromNode(const SXmlScopedNode& node) { return CreateFromElement(node.Name(), node); }

BOOL SWindow::CreateFromElement(const wchar_t* tag, const SXmlScopedNode& node) {
  if (tag && wcscmp(tag, L"host") == 0) {
    IXmlNode* root = node.Child(L"root", TRUE);
    if (!root) return FALSE;
    SXmlScopedNode scopedRoot(root);
    return CreateFromElement(L"root", scopedRoot);
  }
  if (tag && *tag && wcscmp(tag, L"root") != 0) {
    CreateChild(tag, node);
    return TRUE;
  }
  // <root>, or a document: each element below it.
  BOOL any = FALSE;
  node.ForEachElement(
      [&](const wchar_t* name, SXmlScopedNode* child) { any = CreateFromElement(name, *child) || any; });
  return any;
}

BOOL SWindow::CreateChildrenFromXml(const wchar_t* pszXml) {
  if (!pszXml) return FALSE;
  SXmlDoc doc;
  if (!doc.LoadString(pszXml, xml_parse_default | xml_parse_fragment)) return FALSE;
  SXmlScopedNode top(doc.Root());  // the document is this call's own
  return CreateChildrenFromNode(top);
}

BOOL SWindow::CreateChildrenFromResId(const char* pszResId) {
  IXmlDoc* doc = internal::LoadLayoutDoc(pszResId);
  if (!doc) return FALSE;
  BOOL ret;
  {
    SXmlScopedNode top(doc->Root());  // the document is this call's own
    ret = CreateChildrenFromNode(top);
  }
  doc->Release();
  return ret;
}

}  // namespace KUVO

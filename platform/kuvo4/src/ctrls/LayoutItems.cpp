// The item lists of list and combo boxes in layouts.
#include "LayoutItems.h"

#include <cwchar>

namespace KUVO {

// Only children named item under the items child are read, and other elements are skipped. A text
// attribute takes precedence over the element's own text.
void ReadLayoutItems(IXmlNode* pXmlNode, const std::function<void(const std::string&, int, long)>& add) {
  IXmlNode* items = pXmlNode ? pXmlNode->Child(L"items", TRUE) : nullptr;
  for (IXmlNode* item = items ? items->FirstChild() : nullptr; item; item = item->NextSibling()) {
    const wchar_t* tag = item->Name();
    if (!tag || wcscmp(tag, L"item") != 0) continue;
    IXmlAttr* text = item->Attribute(L"text");
    IXmlAttr* icon = item->Attribute(L"icon");
    IXmlAttr* data = item->Attribute(L"data");
    // data is parsed as base 10 with no error check, so a value that does not start with a number
    // yields 0.
    add(detail::ToUtf8(text ? text->Value() : item->Text()), icon ? icon->AsInt(-1) : -1,
        data ? (long)wcstoll(data->Value(), nullptr, 10) : 0);
  }
}

}  // namespace KUVO

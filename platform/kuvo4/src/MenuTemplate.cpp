// Menu templates: <menu> elements read into item lists, menu resources loaded by name.
#include "MenuTemplate.h"

#include <cwchar>
#include <string>

#include "internal.h"
#include "kuvo4/SObjectImpl.h"

namespace KUVO {
namespace internal {

namespace {

bool IsElement(IXmlNode* node, const wchar_t* name) {
  const wchar_t* n = node->Name();
  return n && wcscmp(n, name) == 0;
}

bool AttrFlag(IXmlNode* node, const wchar_t* name) {
  IXmlAttr* a = node->Attribute(name, TRUE);
  return a && a->AsBool(0);
}

// An element is a sub-menu when it holds items of its own.
bool HoldsItems(IXmlNode* node) {
  for (IXmlNode* c = node->FirstChild(); c; c = c->NextSibling())
    if (IsElement(c, L"item") || IsElement(c, L"sep")) return true;
  return false;
}

bool ReadItems(IXmlNode* menu, MenuItems& items, const MakeSubMenu& makeSub, int depth) {
  for (IXmlNode* node = menu->FirstChild(); node; node = node->NextSibling()) {
    if (IsElement(node, L"sep")) {
      items.items.push_back(MenuItems::NewItem(MF_SEPARATOR, 0, nullptr, -1, nullptr));
      continue;
    }
    if (!IsElement(node, L"item")) continue;  // text and unknown elements say nothing
    UINT flags = MF_STRING;
    if (AttrFlag(node, L"check")) flags |= MF_CHECKED;
    if (AttrFlag(node, L"disable")) flags |= MF_GRAYED;
    IXmlAttr* text = node->Attribute(L"text", TRUE);
    std::string utf8 = detail::ToUtf8(text ? text->Value() : node->Text());
    IXmlAttr* id = node->Attribute(L"id", TRUE);
    IXmlAttr* icon = node->Attribute(L"icon", TRUE);
    IXmlAttr* data = node->Attribute(L"data", TRUE);
    bool popup = HoldsItems(node);
    MenuItem item = MenuItems::NewItem(popup ? flags | MF_POPUP : flags, id ? (unsigned long)id->AsUint(0) : 0,
                                       utf8.c_str(), icon ? icon->AsInt(-1) : -1, nullptr);
    item.userData = data ? (unsigned long)data->AsUint(0) : 0;
    if (!popup) {
      items.items.push_back(std::move(item));
      continue;
    }
    if (depth + 1 >= MenuItems::kMaxDepth) return false;
    std::shared_ptr<MenuItems> sub = makeSub(items, item);
    items.items.push_back(std::move(item));
    if (!sub || !ReadItems(node, *sub, makeSub, depth + 1)) return false;
  }
  return true;
}

}  // namespace

bool ReadMenuTemplate(IXmlNode* menu, MenuItems& items, const MakeSubMenu& makeSub) {
  if (!menu || !IsElement(menu, L"menu")) return false;
  return ReadItems(menu, items, makeSub, 0);
}

IXmlNode* MenuElement(IXmlNode* node) {
  if (!node) return nullptr;
  if (IsElement(node, L"menu")) return node;
  return node->Child(L"menu", TRUE);
}

IXmlDoc* LoadMenuDoc(const char* resId) {
  if (!resId || !*resId) return nullptr;
  std::string id = resId;
  if (id.find(':') == std::string::npos) id = "menu:" + id;
  return LoadLayoutDoc(id.c_str());  // the same resource reading, of type menu
}

}  // namespace internal
}  // namespace KUVO

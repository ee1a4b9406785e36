// Menu templates: the XML form of a menu, read into item lists.
#pragma once
#include <functional>
#include <memory>

#include "MenuItems.h"

namespace KUVO {
namespace internal {

// Gives the item list of a new sub-menu of `parent` and records in `popup` what the popup item
// keeps of it (a handle, a sub-menu object).
typedef std::function<std::shared_ptr<MenuItems>(MenuItems& parent, MenuItem& popup)> MakeSubMenu;

// Appends the items of a <menu> element to `items` (format in the README: <item> with id, text,
// check, disable, icon and data; <sep/>; an <item> holding items is a sub-menu). False when the
// element is no <menu> or its sub-menus nest deeper than MenuItems::kMaxDepth; what was read so
// far stays in `items`.
bool ReadMenuTemplate(IXmlNode* menu, MenuItems& items, const MakeSubMenu& makeSub);

// The <menu> element of a template: the node itself, or its <menu> child (a document).
IXmlNode* MenuElement(IXmlNode* node);

// The menu resource `resId` ("menu:<name>", or a bare name of type menu) through the application's
// resource providers, parsed; NULL when there is none.
IXmlDoc* LoadMenuDoc(const char* resId);

}  // namespace internal
}  // namespace KUVO

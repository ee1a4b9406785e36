// The item lists of list and combo boxes in layouts: <items><item text="..." icon="1" data="7"/>
// </items> (the text may also be the element's own).
#pragma once
#include <functional>
#include <string>

#include "kuvo4/kuvo4.h"

namespace KUVO {

// Calls `add` with each item's UTF-8 text, icon (-1 without one) and data (0 without).
void ReadLayoutItems(IXmlNode* pXmlNode, const std::function<void(const std::string&, int, long)>& add);

}  // namespace KUVO

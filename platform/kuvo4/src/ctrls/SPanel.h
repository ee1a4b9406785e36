// The panel of layouts ("div"): a window with two scroll bars.
#pragma once
#include "TPanel.h"

namespace KUVO {

class SPanel : public TPanel<IPanel> {};

}  // namespace KUVO

// The qjsbind binding layer between QuickJS and native C++ classes.
#pragma once

#include "qjscallback.h"
#include "qjsclass.h"
#include "qjsconv.h"
// The event and animation argument kinds must be seen by every row that converts those types,
// member rows included: a row that missed them would convert with the generic pointer rule.
#include "qjsevents.h"
#include "qjskinds.h"
#include "qjsvalue.h"

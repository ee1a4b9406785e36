// The qjsbind binding layer between QuickJS and native C++ classes.
#pragma once

#include "qjscallback.h"
#include "qjsclass.h"
#include "qjsconv.h"
#include "qjskinds.h"
#include "qjsvalue.h"

// The qjsbind binding layer between QuickJS and native C++ classes.
#pragma once

#include "qjsvalue.h"
#include "qjsconv.h"
#include "qjsclass.h"

// The qjsbind binding layer between QuickJS and native C++ classes.
#pragma once

#include "qjscallback.h"
#include "qjsclass.h"
#include "qjsconv.h"
// The event argument kind must be seen by every row that converts an event, member rows
// included: a row that missed it would convert with the generic pointer rule (a second definition).
#include "qjsevents.h"
#include "qjskinds.h"
#include "qjsvalue.h"

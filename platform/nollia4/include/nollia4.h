// libnollia4: the framework's support library (reference counting, strings, containers, XML,
// matrices). Everything is in namespace KUVO except IObjRef.
#pragma once
#include "nollia4/objref.h"
#include "nollia4/scoll.h"
#include "nollia4/smatrix.h"
#include "nollia4/sstring.h"
#include "nollia4/sxml.h"

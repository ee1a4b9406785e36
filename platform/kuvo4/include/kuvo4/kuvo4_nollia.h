// The support library's types that the framework interfaces use.
#pragma once
#include <nollia4/objref.h>
#include <nollia4/smem.h>
#include <nollia4/sstring.h>
#include <nollia4/sxml.h>

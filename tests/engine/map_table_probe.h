/* Reads a Map's, Set's, WeakMap's or WeakSet's hash table (map_table_probe.c). */
#pragma once

#include <stdint.h>

#include "quickjs.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The most records of `obj` that share one bucket of its hash table (the longest chain a lookup can
   walk), and the table's number of buckets in *hash_size; -1 if `obj` is none of the four. */
int map_table_longest_chain(JSContext *ctx, JSValueConst obj, uint32_t *hash_size);

#ifdef __cplusplus
}
#endif

/* Reads a Map's, Set's, WeakMap's or WeakSet's hash table (map_table_probe.c). */
#pragma once

#include <stdint.h>

#include "quickjs.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What a table holds and how its records spread over its buckets. */
typedef struct MapTableShape {
  uint32_t hash_size;     /* buckets */
  uint32_t records;       /* records in the table's list, less those deleted but kept for an iterator */
  uint32_t record_count;  /* the count the table keeps: a Map's or Set's size, and what it grows by */
  uint32_t longest_chain; /* the most records in one bucket: the longest walk a lookup can make */
  uint32_t empty_buckets;
  double probes_per_hit; /* records a lookup of each record reads, on average: its place in its chain */
} MapTableShape;

/* Fills *shape for `obj`; -1 if `obj` is none of the four (or no memory to count with). */
int map_table_shape(JSContext *ctx, JSValueConst obj, MapTableShape *shape);

/* The buckets map_hash_resize gives a table of `hash_size` buckets that holds no record. */
uint32_t map_table_resized_size(JSContext *ctx, uint32_t hash_size);

#ifdef __cplusplus
}
#endif

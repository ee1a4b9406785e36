/* The engine compiled whole into a test program, so that a test can read what no API shows: how
   the records of a Map, Set, WeakMap or WeakSet spread over the buckets of its hash table, and
   how the table grows. */
#include "map_table_probe.h"

#include "quickjs.c"

int map_table_shape(JSContext *ctx, JSValueConst obj, MapTableShape *shape) {
  JSObject *p;
  JSMapState *s;
  struct list_head *el;
  JSMapRecord *mr;
  uint32_t *in_bucket, n, i;
  double probes = 0;

  if (JS_VALUE_GET_TAG(obj) != JS_TAG_OBJECT) return -1;
  p = JS_VALUE_GET_OBJ(obj);
  if (p->class_id < JS_CLASS_MAP || p->class_id > JS_CLASS_WEAKSET || !p->u.map_state) return -1;
  s = p->u.map_state;
  in_bucket = js_mallocz(ctx, sizeof(*in_bucket) * s->hash_size);
  if (!in_bucket) return -1;
  memset(shape, 0, sizeof(*shape));
  /* a record's bucket, found as the table finds it: its key's hash masked with the size - 1; the
     list and each chain keep the order of insertion, so a record's place in its chain is the count
     of its bucket's records up to it in the list */
  list_for_each(el, &s->records) {
    mr = list_entry(el, JSMapRecord, link);
    if (mr->empty) continue;
    n = ++in_bucket[map_hash_key(ctx, mr->key) & (s->hash_size - 1)];
    if (n > shape->longest_chain) shape->longest_chain = n;
    probes += n;
    shape->records++;
  }
  for (i = 0; i < s->hash_size; i++)
    if (in_bucket[i] == 0) shape->empty_buckets++;
  js_free(ctx, in_bucket);
  shape->hash_size = s->hash_size;
  shape->record_count = s->record_count;
  shape->probes_per_hit = shape->records ? probes / shape->records : 0;
  return 0;
}

uint32_t map_table_resized_size(JSContext *ctx, uint32_t hash_size) {
  JSMapState s;
  uint32_t size;

  memset(&s, 0, sizeof(s));
  init_list_head(&s.records);
  s.hash_size = hash_size;
  s.record_count_threshold = hash_size;
  map_hash_resize(ctx, &s);
  size = s.hash_size;
  js_free(ctx, s.hash_table);
  return size;
}

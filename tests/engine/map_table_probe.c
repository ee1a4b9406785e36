/* The engine compiled whole into a test program, so that a test can read what no API shows: how
   the records of a Map, Set, WeakMap or WeakSet spread over the buckets of its hash table. */
#include "map_table_probe.h"

#include "quickjs.c"

int map_table_longest_chain(JSContext *ctx, JSValueConst obj, uint32_t *hash_size) {
  JSObject *p;
  JSMapState *s;
  struct list_head *el;
  JSMapRecord *mr;
  uint32_t *in_bucket, n;
  int longest = 0;

  if (JS_VALUE_GET_TAG(obj) != JS_TAG_OBJECT) return -1;
  p = JS_VALUE_GET_OBJ(obj);
  if (p->class_id < JS_CLASS_MAP || p->class_id > JS_CLASS_WEAKSET || !p->u.map_state) return -1;
  s = p->u.map_state;
  in_bucket = js_mallocz(ctx, sizeof(*in_bucket) * s->hash_size);
  if (!in_bucket) return -1;
  /* a record's bucket, found as the table finds it: its key's hash masked with the size - 1 */
  list_for_each(el, &s->records) {
    mr = list_entry(el, JSMapRecord, link);
    if (mr->empty) continue;
    n = ++in_bucket[map_hash_key(ctx, mr->key) & (s->hash_size - 1)];
    if ((int)n > longest) longest = n;
  }
  js_free(ctx, in_bucket);
  *hash_size = s->hash_size;
  return longest;
}

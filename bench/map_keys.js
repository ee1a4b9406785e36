// One sample of the Map benchmark (bench_map_keys): nanoseconds per set (insert), get, has and delete
// over `count` keys of one kind, taken in the order they were made, or shuffled (the same shuffle on
// every engine). Runs on the engine's runner (which gives it performance.now(), finer than
// Date.now()) and on Node.
//
//   map_keys.js KIND COUNT [OPS [made|shuffled]]
//
// A fresh Map is filled, read, probed and emptied in passes until every operation has run OPS times
// (at least one pass); prints "set <ns> get <ns> has <ns> delete <ns>".
const args = typeof scriptArgs !== 'undefined' ? scriptArgs.slice(1) : process.argv.slice(2);
const print = typeof console !== 'undefined' ? (s) => console.log(s) : globalThis.print;
const kinds = {
  int: (i) => i,
  negative: (i) => -1 - i,
  'x1024': (i) => i * 1024,
  'x2^20': (i) => i * 1048576,
  'i+0.5': (i) => i + 0.5,
  'whole-float': (i) => (i + 0.5) - 0.5,
  string: (i) => 'k' + i,
  object: () => ({}),
  symbol: () => Symbol(),
  bigint: (i) => BigInt(i),
};
const make = kinds[args[0]];
const count = Number(args[1]);
const ops = Number(args[2] || 200000);
const order = args[3] || 'made';
if (!make || !(count > 0) || !(order === 'made' || order === 'shuffled'))
  throw new Error('usage: map_keys.js ' + Object.keys(kinds).join('|') + ' COUNT [OPS [made|shuffled]]');

const keys = new Array(count);
for (let i = 0; i < count; i++) keys[i] = make(i);
if (order === 'shuffled') {
  // Fisher-Yates on a fixed Lehmer sequence (exact in doubles): the same order on every engine.
  let seed = 12345;
  for (let i = count - 1; i > 0; i--) {
    seed = (seed * 48271) % 2147483647;
    const j = seed % (i + 1);
    const k = keys[i];
    keys[i] = keys[j];
    keys[j] = k;
  }
}
const passes = Math.max(1, Math.round(ops / count));
const total = { set: 0, get: 0, has: 0, delete: 0 };
const sumOfValues = (count * (count - 1)) / 2;
for (let pass = 0; pass < passes; pass++) {
  const m = new Map();
  let t0 = performance.now();
  for (let i = 0; i < count; i++) m.set(keys[i], i);
  let t1 = performance.now();
  total.set += t1 - t0;
  if (m.size !== count) throw new Error(`${m.size} entries for ${count} keys`);

  let sum = 0;
  t0 = performance.now();
  for (let i = 0; i < count; i++) sum += m.get(keys[i]);
  t1 = performance.now();
  total.get += t1 - t0;
  if (sum !== sumOfValues) throw new Error('a get missed its key');

  let found = 0;
  t0 = performance.now();
  for (let i = 0; i < count; i++) if (m.has(keys[i])) found++;
  t1 = performance.now();
  total.has += t1 - t0;
  if (found !== count) throw new Error('a has missed its key');

  let deleted = 0;
  t0 = performance.now();
  for (let i = 0; i < count; i++) if (m.delete(keys[i])) deleted++;
  t1 = performance.now();
  total.delete += t1 - t0;
  if (deleted !== count || m.size !== 0) throw new Error('a delete missed its key');
}
const ns = (ms) => ((ms * 1e6) / (passes * count)).toFixed(1);
print(`set ${ns(total.set)} get ${ns(total.get)} has ${ns(total.has)} delete ${ns(total.delete)}`);

// Resident memory of a WeakMap (or WeakSet) that holds one live key while it is fed N short-lived
// keys, printed at each power of two from 2^20 and at the end: flat when the table is sized for the
// keys alive. Run by hand on the engine's runner: build/bin/qjs -m bench/weak_map_memory.js
// [WeakMap|WeakSet] [N, default 8000000]; the anchor is the same script on another engine's runner.
import * as std from 'std';
const kind = scriptArgs[1] || 'WeakMap';
const n = Number(scriptArgs[2] || 8000000);
const rss = () => { const f = std.open('/proc/self/status', 'r'); const s = f.readAsString(); f.close(); return Number(/VmRSS:\s+(\d+)/.exec(s)[1]) / 1024; };
const t = kind === 'WeakMap' ? new WeakMap() : new WeakSet();
const live = {};
const add = kind === 'WeakMap' ? (k, i) => t.set(k, i) : (k) => t.add(k);
add(live, -1);
let out = [`start ${rss().toFixed(1)}`];
for (let i = 1; i <= n; i++) {
  add({}, i);
  if ((i & (i - 1)) === 0 && i >= 1000000 || i === n) out.push(`${i} ${rss().toFixed(1)}`);
}
if (kind === 'WeakMap' ? t.get(live) !== -1 : !t.has(live)) throw new Error('lost the live key');
print(kind + ' MB: ' + out.join(', '));

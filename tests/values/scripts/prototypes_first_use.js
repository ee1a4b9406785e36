// Class prototypes are made when a script first needs them. Whichever way a script reaches a class
// first (a subclass, an object handed out by a native call, `instanceof`, a child class before its
// parent, the constructor's own keys), it must see the same classes and links.
import * as k from 'kuvo4';
import { matrix, matrixAsInterface } from 'valtest';
import { Checks } from './check.js';

const c = new Checks('prototypes_first_use');

const ctors = Object.entries(k).filter(([, v]) => typeof v === 'function' && Object.getOwnPropertyNames(v).includes('prototype'));
c.eq('classes found', ctors.length > 10, true);

// Nothing read yet: every constructor's keys, in the engine's order.
c.eq('constructor keys before any use', [...new Set(ctors.map(([, C]) => Reflect.ownKeys(C).join()))],
  ['length,name,prototype']);

// A subclass is the first use of its base, and of the base's own parent.
class Mine extends k.SStringA {
  twice() { return this.GetLength() * 2; }
}
const m = new Mine('abcd');
c.eq('subclass links', [Object.getPrototypeOf(Mine.prototype) === k.SStringA.prototype, m instanceof Mine,
  m instanceof k.SStringA, m.constructor === Mine, k.SStringA.prototype.constructor === k.SStringA], [true, true, true, true, true]);
c.eq('subclass calls an inherited method', [m.GetLength(), m.twice()], [4, 8]);
c.eq('the parent is the interface class', Object.getOwnPropertyNames(Object.getPrototypeOf(k.SStringA.prototype)).includes('GetLength'), true);

// `instanceof` as the first use of a class.
c.eq('instanceof first', [m instanceof k.SStringW, {} instanceof k.SStringW], [false, false]);

// An object handed out by a native call, as the first use of its class and of its parent.
const i = matrixAsInterface();
const sm = matrix(0);
c.eq('wrapped objects link to their parents',
  [Object.getPrototypeOf(Object.getPrototypeOf(sm)) === Object.getPrototypeOf(i), typeof sm.setRotate, 'getAt' in i],
  [true, 'function', false]);

// The rest in reverse registration order, so that children come before their parents.
const protos = new Map();
for (const [name, C] of ctors.slice().reverse()) {
  const d = Object.getOwnPropertyDescriptor(C, 'prototype');
  c.eq(`${name}.prototype descriptor`, [typeof d.value, d.writable, d.enumerable, d.configurable], ['object', false, false, false]);
  protos.set(C.prototype, name);
}
let linked = 0;
for (const [name, C] of ctors) {
  const p = C.prototype;
  const d = Object.getOwnPropertyDescriptor(p, 'constructor');
  c.eq(`${name} constructor link`, [d.value === C, d.writable, d.enumerable, d.configurable], [true, true, false, true]);
  c.eq(`${name} made once`, C.prototype === p, true);
  const parent = Object.getPrototypeOf(p);
  if (protos.has(parent)) linked++;
  // Whatever the chain, it ends at Object.prototype.
  let q = p, depth = 0;
  while (q !== Object.prototype && q !== null && depth < 20) q = Object.getPrototypeOf(q), depth++;
  c.eq(`${name} chain ends at Object.prototype`, q, Object.prototype);
}
c.eq('some classes descend from exported ones', linked > 0, true);
c.eq('constructor keys after use', [...new Set(ctors.map(([, C]) => Reflect.ownKeys(C).join()))], ['length,name,prototype']);

c.done();

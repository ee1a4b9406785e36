// Bound methods are made when a script first uses them. Nothing a script can look at may differ
// before and after that first use: the prototypes' own names and their order, `in`, enumerability,
// the descriptors, each function's own `name` and `length`, and refused deletes and redefinitions.
import * as k from 'kuvo4';
import { matrix } from 'valtest';
import { Checks } from './check.js';

const c = new Checks('methods_first_use');

const sm = Object.getPrototypeOf(matrix(0));
const im = Object.getPrototypeOf(sm);
const prototypes = [['SMatrix', sm], ['IMatrix', im]];
for (const [name, ctor] of Object.entries(k))
  if (typeof ctor === 'function' && ctor.prototype && Object.getOwnPropertyNames(ctor.prototype).length > 1)
    prototypes.push([name, ctor.prototype]);
c.eq('classes found', prototypes.length > 20, true);

// What a script sees of a prototype without reading any property's value.
const outline = p => Reflect.ownKeys(p).map(key => [
  String(key), key in p, Object.prototype.hasOwnProperty.call(p, key),
  Object.prototype.propertyIsEnumerable.call(p, key)].join(':'));

// The rows' order, before anything is read.
c.eq('IMatrix names in row order', Object.getOwnPropertyNames(im),
  ['constructor', 'Data', 'reset', 'setIdentity', 'isIdentity', 'setTranslate', 'setScale', 'setScale2',
   'setRotate', 'setRotate2', 'setSkew', 'setSkew2'].filter(n => n in im && Object.prototype.hasOwnProperty.call(im, n)));
c.eq('SMatrix names in row order', Object.getOwnPropertyNames(sm).filter(n => n !== 'constructor'),
  ['getAt', 'setAt', 'invert', 'setMatrix', 'rotate', 'translate', 'scale', 'shear']);
c.eq('Object.keys lists no method', Object.keys(sm), []);

// Deleting and redefining are refused as for any fixed method, read or not.
const fresh = Object.getPrototypeOf(k.SStringA.prototype);
const unread = Object.getOwnPropertyNames(fresh).filter(n => n !== 'constructor');
c.eq('SStringA has methods', unread.length > 5, true);
c.eq('delete of an unread method', Reflect.deleteProperty(fresh, unread[0]), false);
c.throws('strict delete of an unread method', () => { 'use strict'; delete fresh[unread[1]]; }, TypeError);
c.throws('redefining an unread method', () => Object.defineProperty(fresh, unread[2], { value: 1 }), TypeError);
c.throws('assigning an unread method', () => { 'use strict'; fresh[unread[3]] = 1; }, TypeError);
c.eq('all still there, in order', Object.getOwnPropertyNames(fresh).filter(n => n !== 'constructor'), unread);
c.eq('an heir shadows without touching the method',
  (() => { const h = Object.create(fresh); Object.defineProperty(h, unread[4], { value: 3 }); return [h[unread[4]], typeof fresh[unread[4]]]; })(),
  [3, 'function']);
const s = new k.SStringA('abc');
c.eq('a method read through an object is the prototype\'s', s[unread[5]] === fresh[unread[5]], true);


for (const [name, p] of prototypes) {
  const before = outline(p);
  // First reads, in reverse order, through descriptors and plain reads alike.
  const keys = Reflect.ownKeys(p).reverse();
  for (const key of keys) {
    const d = Object.getOwnPropertyDescriptor(p, key);
    if (typeof d.value !== 'function' || key === 'constructor') continue;
    const fn = p[key];
    c.eq(`${name}.${String(key)} descriptor`, [d.writable, d.enumerable, d.configurable, d.value === fn],
      [false, false, false, true]);
    c.eq(`${name}.${String(key)} name and length`, [fn.name, fn.length, Object.getOwnPropertyNames(fn).join()],
      ['', 0, 'length,name']);
  }
  c.eq(`${name} outline after first reads`, outline(p), before);
}

c.done();

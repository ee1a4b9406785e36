// Matrix wrappers against hand-computed values. Storage order:
// [scaleX, skewX, transX, skewY, scaleY, transY, persp0, persp1, persp2]; post steps apply after
// the present transform (M' = T * M).
import { matrix, matrixAsInterface } from 'valtest';
import { Checks } from './check.js';

const c = new Checks('matrix');
const m = matrix(0);
const out = matrix(1);
const data = x => Array.from(new Float32Array(x.Data()));
const ID = [1, 0, 0, 0, 1, 0, 0, 0, 1];
const s30 = Math.sin(Math.PI / 6), c30 = Math.cos(Math.PI / 6);

// [label, steps on a reset matrix, expected values]
const cases = [
  ['reset', x => x.reset(), ID],
  ['setTranslate', x => x.setTranslate(5, 7), [1, 0, 5, 0, 1, 7, 0, 0, 1]],
  ['setScale', x => x.setScale(2, 3), [2, 0, 0, 0, 3, 0, 0, 0, 1]],
  ['setScale2 about a pivot', x => x.setScale2(2, 2, 10, 10), [2, 0, -10, 0, 2, -10, 0, 0, 1]],
  ['setRotate 90', x => x.setRotate(90), [0, -1, 0, 1, 0, 0, 0, 0, 1]],
  ['setRotate 30', x => x.setRotate(30), [c30, -s30, 0, s30, c30, 0, 0, 0, 1]],
  ['setRotate2 about a pivot', x => x.setRotate2(180, 1, 1), [-1, 0, 2, 0, -1, 2, 0, 0, 1]],
  ['setSkew', x => x.setSkew(0.5, 0.25), [1, 0.5, 0, 0.25, 1, 0, 0, 0, 1]],
  ['setSkew2 about a pivot', x => x.setSkew2(1, 0, 0, 2), [1, 1, -2, 0, 1, 0, 0, 0, 1]],
  ['rotate then translate', x => x.rotate(90).translate(10, 0), [0, -1, 10, 1, 0, 0, 0, 0, 1]],
  ['translate then rotate', x => x.translate(10, 0).rotate(90), [0, -1, 0, 1, 0, 10, 0, 0, 1]],
  ['translate then scale', x => x.translate(1, 2).scale(2, 3), [2, 0, 2, 0, 3, 6, 0, 0, 1]],
  ['scale then shear', x => x.scale(2, 3).shear(0.5, 0), [2, 1.5, 0, 0, 3, 0, 0, 0, 1]],
  ['setAt', x => x.setAt(2, 7.5), [1, 0, 7.5, 0, 1, 0, 0, 0, 1]],
  ['setMatrix', x => x.setMatrix(new Float32Array([1, 2, 3, 4, 5, 6, 7, 8, 9]).buffer), [1, 2, 3, 4, 5, 6, 7, 8, 9]],
];
for (const [label, steps, want] of cases) {
  m.reset();
  steps(m);
  c.near(label, data(m), want);
}

// Element access and identity.
m.reset();
c.eq('isIdentity', [m.isIdentity(), (m.setAt(0, 2), m.isIdentity())], [1, 0]);
m.reset();
m.setAt(2, 7.5);
c.eq('getAt after setAt', [m.getAt(2), new Float32Array(m.Data())[2]], [7.5, 7.5]);
c.eq('getAt narrows to float', (m.setAt(1, 0.1), m.getAt(1)), Math.fround(0.1));

// Data copies.
{
  const a = m.Data(), b = m.Data();
  c.eq('Data buffers', [a instanceof ArrayBuffer, a.byteLength, a === b, data(m).join() === Array.from(new Float32Array(b)).join()],
       [true, 36, false, true]);
  new Float32Array(a)[0] = 99;
  c.eq('Data is independent', m.getAt(0), 1);
}

// setMatrix takes exactly 36 bytes of an ArrayBuffer.
{
  m.setTranslate(3, 4);
  const saved = m.Data();
  m.reset();
  const rejects = [
    ['short buffer', () => m.setMatrix(new ArrayBuffer(32))],
    ['long buffer', () => m.setMatrix(new ArrayBuffer(40))],
    ['typed array', () => m.setMatrix(new Float32Array(9))],
    ['no argument', () => m.setMatrix()],
    ['number', () => m.setMatrix(36)],
    ['plain object', () => m.setMatrix({ byteLength: 36 })],
  ];
  for (const [label, call] of rejects) c.eq(`setMatrix ${label}`, call(), 0);
  c.eq('rejected loads change nothing', data(m), ID);
  c.eq('setMatrix of Data', [m.setMatrix(saved), data(m)], [1, [1, 0, 3, 0, 1, 4, 0, 0, 1]]);
}

// Inversion.
{
  m.reset();
  out.setTranslate(9, 9);
  c.eq('invert identity resets out', [m.invert(out), data(out)], [true, ID]);
  c.eq('invert identity without out', m.invert(null), true);
  m.setScale(2, 4);
  m.translate(6, 8);
  c.eq('invert', m.invert(out), true);
  c.near('inverse values', data(out), [0.5, 0, -3, 0, 0.25, -2, 0, 0, 1]);
  m.setScale(0, 1);
  out.setTranslate(1, 1);
  c.eq('singular', m.invert(out), false);
  c.eq('singular leaves out', data(out), [1, 0, 1, 0, 1, 1, 0, 0, 1]);
  c.eq('invert without out tests only', (m.setScale(2, 2), m.invert()), true);
}

// Chained steps work on one matrix through new wrappers.
{
  const r = m.rotate(30);
  c.eq('steps return new wrappers', [r === m, typeof r.getAt], [false, 'function']);
  m.reset();
  m.rotate();
  c.eq('missing angle is NaN', Number.isNaN(m.getAt(0)), true);
}

// The interface class has the interface's methods only.
{
  const i = matrixAsInterface();
  c.eq('IMatrix wrapper', [typeof i.Data, typeof i.setRotate, 'getAt' in i, 'rotate' in i], ['function', 'function', false, false]);
  i.setTranslate(1, 2);
  c.eq('IMatrix reaches the same matrix', [m.getAt(2), m.getAt(5)], [1, 2]);
}

c.done();

// Constructors of CPoint, CSize and CRect, the plain structures handed out by native calls, and
// the field conversions.
import * as kuvo4 from 'kuvo4';
import { CPoint, CSize, CRect } from 'kuvo4';
import { point, size, rect, systemTime } from 'valtest';
import { Checks, R, P, S, INT_MAX, INT_MIN } from './check.js';

const c = new Checks('geometry');

// [label, make, fields, expected]
const ctors = [
  ['CPoint()', () => new CPoint(), P, [0, 0]],
  ['CPoint(3, 4)', () => new CPoint(3, 4), P, [3, 4]],
  ['CPoint(1, 2, 3)', () => new CPoint(1, 2, 3), P, [0, 0]],
  ['CPoint(0)', () => new CPoint(0), P, [0, 0]],
  ['CPoint(null)', () => new CPoint(null), P, [0, 0]],
  ['CPoint(undefined)', () => new CPoint(undefined), P, [0, 0]],
  ['CPoint(CPoint)', () => new CPoint(new CPoint(-7, 8)), P, [-7, 8]],
  ['CPoint(POINT)', () => new CPoint(point(5, 6)), P, [5, 6]],
  ['CPoint conversions', () => new CPoint(3.9, -3.9), P, [3, -3]],
  ['CPoint BigInt low bits', () => new CPoint(2n ** 32n + 5n, -1n), P, [5, -1]],
  ['CPoint 2^32 - 1', () => new CPoint(2 ** 32 - 1, '12'), P, [-1, 12]],
  ['CPoint odd values', () => new CPoint(true, 'x'), P, [1, 0]],
  ['CSize()', () => new CSize(), S, [0, 0]],
  ['CSize(5, 6)', () => new CSize(5, 6), S, [5, 6]],
  ['CSize(SIZE)', () => new CSize(size(7, 8)), S, [7, 8]],
  ['CSize(1, 2, 3)', () => new CSize(1, 2, 3), S, [0, 0]],
  ['CRect()', () => new CRect(), R, [0, 0, 0, 0]],
  ['CRect(1, 2, 3, 4)', () => new CRect(1, 2, 3, 4), R, [1, 2, 3, 4]],
  ['CRect(1, 2, 3)', () => new CRect(1, 2, 3), R, [0, 0, 0, 0]],
  ['CRect(1, 2, 3, 4, 5)', () => new CRect(1, 2, 3, 4, 5), R, [0, 0, 0, 0]],
  ['CRect(pt, sz)', () => new CRect(new CPoint(10, 20), new CSize(5, 6)), R, [10, 20, 15, 26]],
  ['CRect(POINT, SIZE)', () => new CRect(point(1, 1), size(2, 2)), R, [1, 1, 3, 3]],
  ['CRect(pt, 0)', () => new CRect(new CPoint(10, 20), 0), R, [0, 0, 0, 0]],
  ['CRect(null, sz)', () => new CRect(null, new CSize(1, 1)), R, [0, 0, 0, 0]],
  ['CRect(pt, sz) wraps', () => new CRect(new CPoint(INT_MAX, 0), new CSize(1, 1)), R, [INT_MAX, 0, INT_MIN, 1]],
  ['CRect(CRect)', () => new CRect(new CRect(1, 2, 3, 4)), R, [1, 2, 3, 4]],
  ['CRect(RECT)', () => new CRect(rect(-1, -2, 3, 4)), R, [-1, -2, 3, 4]],
  ['CRect(0)', () => new CRect(0), R, [0, 0, 0, 0]],
];
for (const [label, make, fields, want] of ctors) c.eq(label, fields(make()), want);

// Copies are independent of their source, and plain structures have their own classes.
{
  const p = point(1, 2);
  const q = new CPoint(p);
  q.x = 50;
  c.eq('copy independent', [p.x, q.x], [1, 50]);
  c.eq('POINT is not a CPoint', p instanceof CPoint, false);
  c.eq('CPoint extends POINT', Object.getPrototypeOf(CPoint.prototype) === Object.getPrototypeOf(p), true);
  const r = new CRect(1, 2, 3, 4);
  c.eq('CRect has RECT fields', Object.getPrototypeOf(CRect.prototype) === Object.getPrototypeOf(rect(0, 0, 0, 0)), true);
  r.left = 2n ** 32n + 9n;
  r.top = -3.7;
  r.right = '40';
  r.bottom = undefined;
  c.eq('field setters', R(r), [9, -3, 40, 0]);
}

// SYSTEMTIME fields are 16-bit.
{
  const t = systemTime();
  c.eq('SYSTEMTIME read', [t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds],
       [2024, 2, 4, 29, 13, 14, 15, 16]);
  t.wYear = 65537;
  t.wMonth = -1;
  t.wDay = 70000n;
  c.eq('SYSTEMTIME wraps', [t.wYear, t.wMonth, t.wDay], [1, 65535, 4464]);
}

// Only the three value classes are exported.
for (const name of ['CPoint', 'CSize', 'CRect']) c.eq(`${name} exported`, typeof kuvo4[name], 'function');
for (const name of ['POINT', 'SIZE', 'RECT', 'SYSTEMTIME']) c.eq(`${name} not exported`, name in kuvo4, false);

// Objects live until collected; many of them leave nothing behind (the leak check of the sanitizer
// build watches this).
for (let i = 0; i < 1000; i++) new CRect(i, i, i + 1, i + 1).CenterPoint();

c.done();

// CRect arithmetic as tables. Every case starts from a target rectangle at (7, 8, 9, 10), so an
// empty result shows whether it was made empty at the target's own top-left corner.
import { CRect, CPoint, CSize } from 'kuvo4';
import { Checks, R, P, INT_MAX, INT_MIN } from './check.js';

const c = new Checks('rect');
const rc = a => (a === null ? null : new CRect(...a));
const EMPTY_AT_OWN = [7, 8, 7, 8];
const UNCHANGED = [7, 8, 9, 10];

function runBinary(op, cases) {
  for (const [a, b, ret, want] of cases) {
    const r = new CRect(7, 8, 9, 10);
    const args = b === undefined ? [rc(a)] : [rc(a), rc(b)];
    const got = r[op](...args);
    c.eq(`${op}(${a}; ${b}) result`, got, ret);
    c.eq(`${op}(${a}; ${b}) rect`, R(r), want);
  }
}

// [a, b, result, rectangle afterwards]
runBinary('IntersectRect', [
  [[0, 0, 10, 10], [5, 5, 20, 20], 1, [5, 5, 10, 10]],
  [[0, 0, 10, 10], [2, 3, 4, 5], 1, [2, 3, 4, 5]],
  [[0, 0, 10, 10], [0, 0, 10, 10], 1, [0, 0, 10, 10]],
  [[-10, -10, 0, 0], [-5, -20, 5, -5], 1, [-5, -10, 0, -5]],
  [[INT_MIN, INT_MIN, INT_MAX, INT_MAX], [0, 0, 1, 1], 1, [0, 0, 1, 1]],
  [[0, 0, 10, 10], [10, 0, 20, 10], 0, EMPTY_AT_OWN],   // touching edges do not overlap
  [[0, 0, 10, 10], [0, 10, 10, 20], 0, EMPTY_AT_OWN],
  [[0, 0, 10, 10], [20, 20, 30, 30], 0, EMPTY_AT_OWN],
  [[5, 5, 5, 10], [0, 0, 10, 10], 0, EMPTY_AT_OWN],     // empty source
  [[0, 0, 10, 10], [10, 10, 0, 0], 0, EMPTY_AT_OWN],    // reversed source
  [[0, 0, 10, 10], null, 0, UNCHANGED],                 // null source changes nothing
  [null, [0, 0, 10, 10], 0, UNCHANGED],
  [[0, 0, 10, 10], undefined, 0, UNCHANGED],            // missing second argument
]);

runBinary('UnionRect', [
  [[0, 0, 0, 0], [1, 2, 3, 4], 1, [1, 2, 3, 4]],
  [[1, 2, 3, 4], [5, 5, 5, 5], 1, [1, 2, 3, 4]],
  [[0, 0, 1, 1], [5, 5, 6, 6], 1, [0, 0, 6, 6]],
  [[-5, 3, 0, 4], [-1, -9, 2, 1], 1, [-5, -9, 2, 4]],
  [[INT_MIN, 0, 0, 1], [0, 0, INT_MAX, 1], 1, [INT_MIN, 0, INT_MAX, 1]],
  [[0, 0, 0, 0], [3, 3, 1, 1], 0, EMPTY_AT_OWN],        // both empty
  [null, [1, 2, 3, 4], 0, UNCHANGED],
  [[1, 2, 3, 4], null, 0, UNCHANGED],
]);

const A = [0, 0, 10, 10];
runBinary('SubtractRect', [
  [A, [0, 0, 5, 10], 1, [5, 0, 10, 10]],
  [A, [-5, -1, 5, 11], 1, [5, 0, 10, 10]],
  [A, [5, 0, 10, 10], 1, [0, 0, 5, 10]],
  [A, [0, 0, 10, 4], 1, [0, 4, 10, 10]],
  [A, [0, 6, 10, 10], 1, [0, 0, 10, 6]],
  [A, [3, 3, 6, 6], 1, A],                 // a hole in the middle leaves a whole
  [A, [3, -5, 6, 15], 1, A],               // a full-height band in the middle too
  [A, [20, 20, 30, 30], 1, A],             // no overlap
  [A, [10, 0, 20, 10], 1, A],              // touching only
  [A, [3, 3, 3, 3], 1, A],                 // empty b
  [A, null, 1, A],                         // null b covers nothing
  [A, [-1, -1, 11, 11], 0, EMPTY_AT_OWN],  // b covers a
  [A, A, 0, EMPTY_AT_OWN],
  [[4, 4, 4, 9], [0, 0, 1, 1], 0, EMPTY_AT_OWN],  // empty a
  [null, A, 0, EMPTY_AT_OWN],                     // null a counts as empty
]);

// Sources may be the target itself.
{
  const r = new CRect(0, 0, 2, 2);
  c.eq('self union result', r.UnionRect(r, new CRect(1, 1, 5, 5)), 1);
  c.eq('self union rect', R(r), [0, 0, 5, 5]);
  const s = new CRect(0, 0, 10, 10);
  c.eq('self intersect', [s.IntersectRect(new CRect(5, 5, 20, 20), s), ...R(s)], [1, 5, 5, 10, 10]);
  const t = new CRect(0, 0, 10, 10);
  c.eq('self subtract', [t.SubtractRect(t, new CRect(0, 0, 5, 10)), ...R(t)], [1, 5, 0, 10, 10]);
}

// [start, operation, arguments, rectangle afterwards]
const inPlace = [
  [[0, 0, 10, 10], 'InflateRect', [1, 2, 3, 4], [-1, -2, 13, 14]],
  [[0, 0, 10, 10], 'DeflateRect', [1, 2, 3, 4], [1, 2, 7, 6]],
  [[0, 0, 10, 10], 'DeflateRect', [6, 6, 6, 6], [6, 6, 4, 4]],  // not checked: may reverse
  [[0, 0, 10, 10], 'OffsetRect', [-3, 4], [-3, 4, 7, 14]],
  [[INT_MAX, 0, INT_MAX, 5], 'OffsetRect', [1, 0], [INT_MIN, 0, INT_MIN, 5]],
  [[INT_MIN, INT_MIN, INT_MAX, INT_MAX], 'InflateRect', [1, 1, 1, 1], [INT_MAX, INT_MAX, INT_MIN, INT_MIN]],
  [[INT_MIN, 0, 0, 0], 'DeflateRect', [-1, 0, 0, 0], [INT_MAX, 0, 0, 0]],
  [[1, 2, 11, 22], 'MoveToXY', [100, 200], [100, 200, 110, 220]],
  [[1, 2, 11, 22], 'MoveToX', [-5], [-5, 2, 5, 22]],
  [[1, 2, 11, 22], 'MoveToY', [-5], [1, -5, 11, 15]],
  [[0, 0, 10, 10], 'MoveToX', [INT_MAX], [INT_MAX, 0, INT_MIN + 9, 10]],
];
for (const [start, op, args, want] of inPlace) {
  const r = new CRect(...start);
  c.eq(`${op}(${args}) returns`, r[op](...args), undefined);
  c.eq(`${op}(${args}) on ${start}`, R(r), want);
}
{
  const r = new CRect(3, 4, 30, 40);
  r.InflateRect(1, 1, 1, 1);
  r.DeflateRect(1, 1, 1, 1);
  c.eq('inflate then deflate restores', R(r), [3, 4, 30, 40]);
}

// [rectangle, width, height, centre, empty]
const measures = [
  [[0, 0, 5, 5], 5, 5, [2, 2], 0],
  [[-5, -5, 0, 0], 5, 5, [-2, -2], 0],
  [[10, 0, 5, 0], -5, 0, [7, 0], 1],
  [[INT_MIN, 0, INT_MAX, 0], -1, 0, [0, 0], 1],      // widths wrap in 32 bits
  [[INT_MAX, INT_MAX, INT_MAX, INT_MAX], 0, 0, [-1, -1], 1],
  [[0, 0, 0, 0], 0, 0, [0, 0], 1],
];
for (const [rect, w, h, centre, empty] of measures) {
  const r = new CRect(...rect);
  c.eq(`Width ${rect}`, r.Width(), w);
  c.eq(`Height ${rect}`, r.Height(), h);
  const cp = r.CenterPoint();
  c.eq(`CenterPoint ${rect}`, P(cp), centre);
  c.eq(`CenterPoint class ${rect}`, cp instanceof CPoint, true);
  c.eq(`IsRectEmpty ${rect}`, r.IsRectEmpty() !== 0 ? 1 : 0, empty);
}
{
  const r = new CRect(0, 0, 4, 4);
  const cp = r.CenterPoint();
  cp.x = 99;
  c.eq('CenterPoint shares nothing', [r.CenterPoint().x, ...R(r)], [2, 0, 0, 4, 4]);
}

// [x, y, inside (0, 0, 10, 10)]
const points = [[0, 0, 1], [9, 9, 1], [5, 5, 1], [10, 5, 0], [5, 10, 0], [-1, 0, 0], [0, -1, 0]];
const box = new CRect(0, 0, 10, 10);
for (const [x, y, inside] of points) c.eq(`PtInRect(${x}, ${y})`, box.PtInRect(new CPoint(x, y)), inside);
c.eq('PtInRect of an empty rectangle', new CRect(5, 5, 5, 5).PtInRect(new CPoint(5, 5)), 0);

c.done();

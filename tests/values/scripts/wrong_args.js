// Wrong `this`, wrong arguments and out-of-range indexes give script errors, never a native read of
// something that is not there.
import { CPoint, CSize, CRect, SStringA, SStringW, SXmlDoc, SXmlNode, SXmlAttr } from 'kuvo4';
import { matrix, matrixAsInterface, point } from 'valtest';
import * as std from 'std';
import { Checks } from './check.js';

const c = new Checks('wrong arguments');
const NO_THIS = 'no this pointer exist';
const r = new CRect(0, 0, 10, 10);
const m = matrix(0);
const doc = new SXmlDoc();
doc.LoadString('<a x="1"/>', 0x74);
const node = doc.Root().FirstChild();
const proto = k => Object.getPrototypeOf(k.prototype);
const getter = (k, name) => Object.getOwnPropertyDescriptor(proto(k), name).get;
const setter = (k, name) => Object.getOwnPropertyDescriptor(proto(k), name).set;

// [label, call, error class, message (optional)]
const cases = [
  // methods and accessors on the wrong object
  ['CRect method on a CPoint', () => CRect.prototype.Width.call(new CPoint(1, 2)), TypeError, NO_THIS],
  ['CRect method on a plain object', () => CRect.prototype.Width.call({}), TypeError, NO_THIS],
  ['CRect method detached', () => { const f = r.Height; return f(); }, TypeError, NO_THIS],
  ['POINT getter on a CRect', () => getter(CPoint, 'x').call(new CRect()), TypeError, NO_THIS],
  ['RECT setter on a number', () => setter(CRect, 'left').call(5, 1), TypeError, NO_THIS],
  ['getter on the prototype', () => CRect.prototype.left, TypeError, NO_THIS],
  ['8-bit method on a wide string', () => proto(SStringA).GetLength.call(new SStringW('x')), TypeError, NO_THIS],
  ['string method on an XML node', () => proto(SStringW).c_str.call(node), TypeError, NO_THIS],
  ['node method on a document', () => SXmlNode.prototype.FirstChild.call(doc), TypeError, NO_THIS],
  ['attribute method on a node', () => SXmlAttr.prototype.Next.call(node), TypeError, NO_THIS],
  ['counting on a string', () => SXmlDoc.prototype.AddRef.call(new SStringA()), TypeError, NO_THIS],
  ['matrix method on a rectangle', () => m.getAt.call(r, 0), TypeError, NO_THIS],
  ['SMatrix method on an IMatrix', () => m.rotate.call(matrixAsInterface(), 1), TypeError, NO_THIS],
  // numbers and other classes where a structure is expected
  ['CPoint(5)', () => new CPoint(5), TypeError],
  ['CPoint(BigInt address)', () => new CPoint(0x1000n), TypeError],
  ['CPoint(CSize)', () => new CPoint(new CSize(1, 2)), TypeError],
  ['CSize(7)', () => new CSize(7), TypeError],
  ['CRect(number)', () => new CRect(1234), TypeError],
  ['CRect(CPoint)', () => new CRect(new CPoint(1, 2)), TypeError],
  ['CRect(pt, 5)', () => new CRect(new CPoint(1, 2), 5), TypeError],
  ['CRect(sz, pt)', () => new CRect(new CSize(1, 2), new CPoint(1, 2)), TypeError],
  ['PtInRect(number)', () => r.PtInRect(5), TypeError],
  ['PtInRect()', () => r.PtInRect(), TypeError],
  ['PtInRect(CSize)', () => r.PtInRect(new CSize(1, 1)), TypeError],
  ['IntersectRect(number, rect)', () => r.IntersectRect(64, r), TypeError],
  ['UnionRect(rect, point)', () => r.UnionRect(r, point(1, 1)), TypeError],
  ['SubtractRect(BigInt, rect)', () => r.SubtractRect(8n, r), TypeError],
  ['SXmlNode(number)', () => new SXmlNode(4096), TypeError],
  ['SXmlNode(attribute)', () => new SXmlNode(node.FirstAttribute()), TypeError],
  ['SXmlAttr(node)', () => new SXmlAttr(node), TypeError],
  ['SXmlNode(string)', () => new SXmlNode('a'), TypeError],
  ['Copy(number)', () => new SStringA('x').Copy(4096), TypeError],
  ['ToString(number)', () => node.ToString(4096), TypeError],
  ['ToString(8-bit string)', () => node.ToString(new SStringA()), TypeError],
  ['AppendCopyNode(number)', () => node.AppendCopyNode(4096n), TypeError],
  ['AppendCopyAttribute(node)', () => node.AppendCopyAttribute(node), TypeError],
  ['document Copy(number)', () => doc.Copy(4096), TypeError],
  ['document Copy(node)', () => doc.Copy(node), TypeError],
  ['Copy(other width)', () => new SStringA('x').Copy(new SStringW('y')), TypeError],
  ['GetParseResult(number)', () => doc.GetParseResult(4096), TypeError],
  ['GetParseResult(short buffer)', () => doc.GetParseResult(new ArrayBuffer(8)), TypeError],
  ['GetParseResult()', () => doc.GetParseResult(), TypeError],
  ['SaveBinary(number)', () => doc.SaveBinary(4096), TypeError],
  ['SaveBinary(plain object)', () => doc.SaveBinary({}), TypeError],
  ['LoadBuffer(plain object)', () => doc.LoadBuffer({}, 10, 0, 0), TypeError],
  ['invert(number)', () => m.invert(4096), TypeError],
  ['invert(IMatrix)', () => m.invert(matrixAsInterface()), TypeError],
  // out-of-range indexes
  ['getAt(9)', () => m.getAt(9), RangeError],
  ['getAt(-1)', () => m.getAt(-1), RangeError],
  ['setAt(9)', () => m.setAt(9, 1), RangeError],
  // constructors need new; conversions that throw reach the script
  ['SStringA without new', () => SStringA('x'), TypeError],
  ['CRect without new', () => CRect(), TypeError],
  ['throwing valueOf', () => r.OffsetRect({ valueOf() { throw new SyntaxError('mine'); } }, 1), SyntaxError, 'mine'],
  ['Symbol as a length', () => new SStringA('abc', Symbol('n')), TypeError],
  ['Symbol as a field', () => { r.left = Symbol('f'); }, TypeError],
];
for (const [label, call, type, text] of cases) c.throws(label, call, type, text);

// A failed call leaves the objects as they were and nothing pending behind it.
c.eq('rectangle unchanged', [r.left, r.top, r.right, r.bottom], [0, 0, 10, 10]);
c.eq('after errors', [new CPoint(1, 2).x, m.getAt(0), node.Name()], [1, 1, 'a']);

// Missing arguments give the defaults of their types.
c.eq('missing integers', (() => { const q = new CRect(1, 2, 3, 4); q.OffsetRect(); return [q.left, q.top]; })(), [1, 2]);
c.eq('missing text', new SStringW('ab').Compare() > 0, true);
c.eq('missing name', [node.Child().IsEmpty(), node.Attribute().IsEmpty()], [1, 1]);
c.eq('extra arguments ignored', new CRect(0, 0, 4, 6).Width(1, 2, 3), 4);
c.eq('more than 16 arguments', new CRect(0, 0, 2, 2).PtInRect(new CPoint(1, 1), ...new Array(40).fill(0)), 1);

c.done();

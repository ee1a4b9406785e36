// Values of items that left their document (removed, or the document reset, reloaded or copied
// over) answer as empty items: they never reach into the freed tree.
import { SXmlDoc, SXmlNode, SXmlAttr } from 'kuvo4';
import * as std from 'std';
import { Checks } from './check.js';

const c = new Checks('xml stale values');
const PARSE_DEFAULT = 0x74;
const TEXT = "<a><b x='1' y='2'><c/>text</b><d/></a>";

// What a node value answers; every step must act as on an empty node.
function nodeState(n) {
  return [n.IsEmpty(), n.Name(), n.Value(), n.FirstChild().IsEmpty(), n.LastChild().IsEmpty(),
          n.NextSibling().IsEmpty(), n.PrevSibling().IsEmpty(), n.Child('c', 0).IsEmpty(),
          n.NextSibling2('d', 0).IsEmpty(), n.Attribute('x', 0).IsEmpty(), n.FirstAttribute().IsEmpty(),
          n.get_userdata(), n.GetPrivPtr()];
}
function attrState(a) {
  return [a.IsEmpty(), a.Name(), a.Value(), a.AsInt(-1), a.Next().IsEmpty(), a.Prev().IsEmpty(), a.get_userdata(),
          a.GetPrivPtr()];
}
const EMPTY_NODE = [1, '', '', 1, 1, 1, 1, 1, 1, 1, 1, 0, 0n];
const EMPTY_ATTR = [1, '', '', -1, 1, 1, 0, 0n];

// Each case takes values of <b>, its child <c> and its attribute x, then drops them from the tree.
const cases = [
  ['RemoveChild on the parent', (doc, a) => a.RemoveChild('b')],
  ['RemoveAllChilden on the parent', (doc, a) => a.RemoveAllChilden()],
  ['Reset', doc => doc.Reset()],
  ['LoadString again', doc => doc.LoadString(TEXT, PARSE_DEFAULT)],
  ['LoadBuffer again', doc => doc.LoadBuffer(Uint8Array.from('<z/>', ch => ch.charCodeAt(0)), 4, PARSE_DEFAULT, 0)],
  ['Copy over', doc => { const o = new SXmlDoc(); o.LoadString(TEXT, PARSE_DEFAULT); doc.Copy(o); }],
];
for (const [label, drop] of cases) {
  const doc = new SXmlDoc();
  doc.LoadString(TEXT, PARSE_DEFAULT);
  const a = doc.Root().FirstChild();
  const b = a.FirstChild();
  const inner = b.FirstChild();
  const x = b.FirstAttribute();
  const copy = new SXmlNode(b);
  b.set_userdata(5);
  c.eq(`${label}: before`, [b.Name(), inner.Name(), x.Value(), b.get_userdata()], ['b', 'c', '1', 5]);
  drop(doc, a);
  // New items may take the freed places; fill them before looking.
  for (let i = 0; i < 20; i++) doc.Root().AppendChild('filler' + i).AppendAttribute('f');
  std.gc();
  c.eq(`${label}: removed node`, nodeState(b), EMPTY_NODE);
  c.eq(`${label}: copy of it`, nodeState(copy), EMPTY_NODE);
  c.eq(`${label}: its child`, nodeState(inner), EMPTY_NODE);
  c.eq(`${label}: its attribute`, attrState(x), EMPTY_ATTR);
  c.eq(`${label}: editing does nothing`,
       [b.AppendChild('n'), b.AppendAttribute('n'), b.RemoveChild('c'), b.RemoveAttribute('y'), b.set_userdata(1),
        x.set_userdata(1)], [0, 0, 0, 0, 0, 0]);
  c.eq(`${label}: copies stay empty`, [new SXmlNode(b).IsEmpty(), new SXmlAttr(x).IsEmpty()], [1, 1]);
}

// Removing one item leaves values of the others alone; the removed one's attributes go with it.
{
  const doc = new SXmlDoc();
  doc.LoadString(TEXT, PARSE_DEFAULT);
  const a = doc.Root().FirstChild();
  const b = a.FirstChild();
  const d = a.LastChild();
  const y = b.LastAttribute();
  const x = b.FirstAttribute();
  c.eq('RemoveAttribute', b.RemoveAttribute('x'), 1);
  c.eq('removed attribute', attrState(x), EMPTY_ATTR);
  c.eq('sibling attribute kept', [y.Name(), y.Value(), y.Prev().IsEmpty(), b.FirstAttribute().Name()], ['y', '2', 1, 'y']);
  c.eq('RemoveChild of b', a.RemoveChild('b'), 1);
  c.eq('kept sibling', [d.Name(), d.PrevSibling().IsEmpty(), a.FirstChild().Name()], ['d', 1, 'd']);
  c.eq('attribute of the removed node', attrState(y), EMPTY_ATTR);
  // The root value stays usable across edits, but not across a reload.
  const root = doc.Root();
  doc.Root().AppendChild('e');
  c.eq('root after an edit', root.FirstChild().Name(), 'a');
  doc.LoadString('<q/>', PARSE_DEFAULT);
  c.eq('root value after a reload', root.IsEmpty(), 1);
  c.eq('fresh root after a reload', doc.Root().FirstChild().Name(), 'q');
}

c.done();

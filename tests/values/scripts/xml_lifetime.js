// Nodes and attributes taken from a document that a script object owns keep that document alive:
// dropping the document's own object while values taken from it are in use never frees the tree
// under them.
import { SXmlDoc, SXmlNode, SXmlAttr } from 'kuvo4';
import * as std from 'std';
import { Checks } from './check.js';

const c = new Checks('xml lifetime');

function firstItem() {
  const d = new SXmlDoc();
  d.LoadString("<list><item name='one'><sub/></item><item name='two'/></list>", 0x74);
  return d.Root().FirstChild().FirstChild();
}
function firstAttr() {
  const d = new SXmlDoc();
  d.LoadString("<e a='1' b='2'/>", 0x74);
  return d.Root().FirstChild().FirstAttribute();
}
function appended() {
  const d = new SXmlDoc();
  return d.Root().AppendChild('made');
}
function copied() {
  const d = new SXmlDoc();
  d.LoadString('<k><v/></k>', 0x74);
  return new SXmlNode(d.Root().FirstChild());
}

const item = firstItem();
const attr = firstAttr();
const made = appended();
const copy = copied();
std.gc();
c.eq('node after its document object is gone', [item.Name(), item.Attribute('name', 0).Value()], ['item', 'one']);
c.eq('walking on', [item.FirstChild().Name(), item.NextSibling().Attribute('name', 0).Value()], ['sub', 'two']);
c.eq('attribute after its document object is gone', [attr.Name(), attr.Next().Value()], ['a', '2']);
c.eq('interface result after its document object is gone', [made.Name(), made.AppendChild('x').Name()], ['made', 'x']);
c.eq('copy after its document object is gone', [copy.Name(), copy.FirstChild().Name()], ['k', 'v']);
c.eq('copy of a copy', new SXmlAttr(attr).Value(), '1');

// Many short-lived documents and values are all collected.
for (let i = 0; i < 200; i++) {
  const d = new SXmlDoc();
  d.LoadString(`<r n='${i}'><c/></r>`, 0x74);
  d.Root().FirstChild().FirstChild().NextSibling();
}
std.gc();

c.done();

// XML: load, walk with the value classes, absent items, build through the interfaces, save and load
// again, buffers and parse results.
import * as kuvo4 from 'kuvo4';
import { SXmlDoc, SXmlNode, SXmlAttr, SStringW } from 'kuvo4';
import * as std from 'std';
import { Checks } from './check.js';

const c = new Checks('xml');
const PARSE_DEFAULT = 0x74;
const tmp = std.getenv('KUVO_VALUES_TMP');
const names = node => {
  const out = [];
  for (let n = node.FirstChild(); !n.IsEmpty(); n = n.NextSibling()) out.push(n.Name());
  return out;
};
const bytes = text => Uint8Array.from(text, ch => ch.charCodeAt(0));

const doc = new SXmlDoc();
c.eq('LoadString', doc.LoadString(
  "<shop name='Bäckerei' open='1' size='4294967295'><item id='1' price='2.5'/><item id='2'>Brötchen</item>" +
  "<note/><item id='3'/></shop>", PARSE_DEFAULT), 1);

// Walking: each step is a new owned value.
const shop = doc.Root().FirstChild();
c.eq('root element', [shop.Name(), shop instanceof SXmlNode], ['shop', true]);
c.eq('children', names(shop), ['item', 'item', 'note', 'item']);
c.eq('FirstChild twice: distinct objects, same node',
     [shop.FirstChild() === shop.FirstChild(), shop.FirstChild().GetPrivPtr() === shop.FirstChild().GetPrivPtr()],
     [false, true]);
c.eq('GetPrivPtr is BigInt', typeof shop.GetPrivPtr(), 'bigint');
const ids = [];
for (let n = shop.Child('item', 0); !n.IsEmpty(); n = n.NextSibling2('item', 0)) ids.push(n.Attribute('id', 0).AsInt(0));
c.eq('NextSibling2 skips other names', ids, [1, 2, 3]);
c.eq('PrevSibling2', shop.LastChild().PrevSibling2('item', 0).Attribute('id', 0).AsInt(-1), 2);
c.eq('PrevSibling', shop.LastChild().PrevSibling().Name(), 'note');
c.eq('text node value', shop.FirstChild().NextSibling().FirstChild().Value(), 'Brötchen');
c.eq('case-insensitive lookup', shop.Child('ITEM', 0).IsEmpty(), 0);
c.eq('case-sensitive flag from a truthy value', shop.Child('ITEM', 'yes').IsEmpty(), 1);

// Attributes.
const first = shop.FirstAttribute();
c.eq('attribute walk', [first.Name(), first.Next().Name(), first.Next().Next().Name(), shop.LastAttribute().Name()],
     ['name', 'open', 'size', 'size']);
c.eq('attribute Prev', shop.LastAttribute().Prev().Value(), '1');
c.eq('attribute value non-ASCII', first.Value(), 'Bäckerei');
c.eq('AsBool is a number', shop.Attribute('open', 0).AsBool(0), 1);
c.eq('AsUint all bits', shop.Attribute('size', 0).AsUint(0), 4294967295);
c.eq('AsDouble', shop.FirstChild().Attribute('price', 0).AsDouble(0), 2.5);
c.eq('AsFloat', shop.FirstChild().Attribute('price', 0).AsFloat(0), 2.5);
c.eq('copy of an attribute', new SXmlAttr(first).Value(), 'Bäckerei');
c.eq('user data', [first.set_userdata(77), first.get_userdata(), new SXmlAttr(first).get_userdata()], [1, 77, 77]);

// Absent items are empty values, never null.
{
  const none = shop.Child('missing', 0);
  c.eq('absent child', [none instanceof SXmlNode, none.IsEmpty(), none.Name(), none.Value()], [true, 1, '', '']);
  c.eq('child of nothing', none.FirstChild().IsEmpty(), 1);
  c.eq('leaf FirstChild', shop.Child('note', 0).FirstChild().IsEmpty(), 1);
  const noAttr = shop.Attribute('missing', 0);
  c.eq('absent attribute', [noAttr instanceof SXmlAttr, noAttr.IsEmpty(), noAttr.Name(), noAttr.AsInt(-4)], [true, 1, '', -4]);
  c.eq('past the last attribute', shop.LastAttribute().Next().IsEmpty(), 1);
  c.eq('empty node values', [new SXmlNode().IsEmpty(), new SXmlNode(null).IsEmpty(), new SXmlAttr(0).IsEmpty()], [1, 1, 1]);
  c.eq('null private pointer', new SXmlNode().GetPrivPtr(), 0n);
}

// Building through the interfaces; their results are wrappers, copied to walk on.
const built = new SXmlDoc(1, 'ignored');
const root = built.Root();
const cfg = root.AppendChild('config');
c.eq('AppendChild gives a wrapper', [typeof cfg, cfg instanceof SXmlNode, 'FirstChild' in cfg], ['object', false, false]);
c.eq('AppendAttribute', cfg.AppendAttribute('version').Name(), 'version');
cfg.PrependAttribute('id');
cfg.AppendChild('b');
cfg.PrependChild('a');
cfg.AppendCopyNode(shop.FirstChild());   // an SXmlNode serves as the node to copy
cfg.AppendCopyAttribute(first);
c.eq('built children', names(new SXmlNode(cfg)), ['a', 'b', 'item']);
c.eq('built attributes', [new SXmlNode(cfg).FirstAttribute().Name(), new SXmlNode(cfg).LastAttribute().Value()],
     ['id', 'Bäckerei']);
c.eq('RemoveChild', [cfg.RemoveChild('a'), cfg.RemoveChild('a')], [1, 0]);
c.eq('RemoveAttribute', cfg.RemoveAttribute('id'), 1);
c.eq('AppendChild with a non-string name', root.AppendChild(5), 0);
{
  const text = new SStringW();
  cfg.ToString(text);
  c.eq('ToString', text.c_str().replace(/>\s+</g, '><').replace(/ \/>/g, '/>').trim(), '<config version="" name="Bäckerei"><b/><item id="1" price="2.5"/></config>');
}

// Save and load again.
const path = `${tmp}/built ü.xml`;
c.eq('SaveFile', built.SaveFile(path, '  ', 1, 1), 1);
const again = new SXmlDoc();
c.eq('LoadFile', again.LoadFile(path, PARSE_DEFAULT, 0), 1);
c.eq('round trip', names(again.Root().FirstChild()), ['b', 'item']);
c.eq('round trip attribute', again.Root().FirstChild().Attribute('name', 0).Value(), 'Bäckerei');
{
  const dup = new SXmlDoc();
  dup.Copy(again);
  dup.Copy(null);
  c.eq('document Copy', names(dup.Root().FirstChild()), ['b', 'item']);
}
c.eq('LoadFile of a missing file', new SXmlDoc().LoadFile(`${tmp}/none.xml`, PARSE_DEFAULT, 0), 0);
c.eq('LoadFile with no path', new SXmlDoc().LoadFile(undefined, PARSE_DEFAULT, 0), 0);

// Binary save to a std FILE.
{
  const out = std.open(`${tmp}/binary.xml`, 'w');
  out.puts('<!-- head -->');
  again.SaveBinary(out);
  out.close();
  c.eq('SaveBinary', std.loadFile(`${tmp}/binary.xml`), '<!-- head --><config version="" name="Bäckerei"><b/><item id="1" price="2.5"/></config>');
}

// Parse results.
{
  const result = new ArrayBuffer(24);
  again.GetParseResult(result);
  c.eq('parse status ok', new Int32Array(result)[0], 0);
  const bad = new SXmlDoc();
  c.eq('bad text', bad.LoadString('<a><b></a>', PARSE_DEFAULT), 0);
  const view = new Int32Array(8);
  bad.GetParseResult(view);
  c.eq('parse status error', view[0] !== 0, true);
}

// Buffers: ArrayBuffer or typed array; lengths are clamped to the buffer.
{
  const u8 = bytes('<a><b/><c/></a>');
  const d = new SXmlDoc();
  c.eq('LoadBuffer typed array', [d.LoadBuffer(u8, u8.length, PARSE_DEFAULT, 0), names(d.Root().FirstChild())], [1, ['b', 'c']]);
  c.eq('LoadBuffer ArrayBuffer clamped', [d.LoadBuffer(u8.buffer, 1e9, PARSE_DEFAULT, 0), names(d.Root().FirstChild())], [1, ['b', 'c']]);
  c.eq('LoadBuffer part of a view', d.LoadBuffer(bytes('<a/><b/>').subarray(0, 4), 100, PARSE_DEFAULT, 0), 1);
  c.eq('LoadBuffer of a part', d.Root().FirstChild().Name(), 'a');
  const keep = u8.slice();
  c.eq('LoadBufferInplace', d.LoadBufferInplace(u8, u8.length, PARSE_DEFAULT, 0), 1);
  c.eq('LoadBufferInplaceOwn', d.LoadBufferInplaceOwn(u8.buffer, u8.length, PARSE_DEFAULT, 0), 1);
  c.eq('the script buffer is untouched', Array.from(u8), Array.from(keep));
  c.eq('document reads its own copy', names(d.Root().FirstChild()), ['b', 'c']);
  c.eq('LoadBuffer of nothing', d.LoadBuffer(null, 0, PARSE_DEFAULT, 0), 0);
  // A number is never read as memory, not even an address the system handed out (a string's
  // buffer, which the string may free or move at any time).
  const narrow = new kuvo4.SStringA('<x><y/></x>');
  c.throws('LoadBuffer from an address', () => d.LoadBuffer(narrow.GetBuffer(0), narrow.GetLength(), PARSE_DEFAULT, 0),
           TypeError, 'argument 1 must be an ArrayBuffer, a typed array or 0');
}

// A large document reaches the parser whole.
{
  const big = '<list>' + '<i v="ü"/>'.repeat(200000) + '</list>';
  const d = new SXmlDoc();
  c.eq('LoadString of megabytes', d.LoadString(big, PARSE_DEFAULT), 1);
  c.eq('last of many', d.Root().FirstChild().LastChild().Attribute('v', 0).Value(), 'ü');
}

// Class layout.
c.eq('exports', ['SXmlDoc', 'SXmlNode', 'SXmlAttr', 'IXmlDoc', 'IXmlNode', 'IXmlAttr'].map(n => n in kuvo4),
     [true, true, true, false, false, false]);
c.eq('nodes and attributes are not counted', ['AddRef' in shop, 'Release' in first, 'AddRef' in cfg], [false, false, false]);
c.eq('documents are counted', ['AddRef', 'Release', 'OnFinalRelease'].map(m => typeof doc[m]), ['function', 'function', 'function']);
{
  const ifaceRoot = Object.getPrototypeOf(SXmlDoc.prototype).Root.call(doc);
  c.eq('interface Root gives a wrapper', ['FirstChild' in ifaceRoot, 'FirstChild' in doc.Root(), doc.Root() === doc.Root()],
       [false, true, false]);
  c.eq('interface root names', [typeof ifaceRoot.Name(), ifaceRoot.Value()], ['string', '']);
}

c.done();

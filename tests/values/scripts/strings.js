// SStringA (UTF-8 bytes) and SStringW (wide characters): construction, editing with non-ASCII
// text, character arguments in both forms, and lengths clamped to their text.
import * as kuvo4 from 'kuvo4';
import { SStringA, SStringW } from 'kuvo4';
import { Checks } from './check.js';

const c = new Checks('strings');
const sign = n => Math.sign(n);

// [label, make, text, length]
const ctors = [
  ['A()', () => new SStringA(), '', 0],
  ['A(3 args)', () => new SStringA('a', 1, 2), '', 0],
  ['A(text)', () => new SStringA('Grüße'), 'Grüße', 7],
  ['A(text, n) counts bytes', () => new SStringA('héllo', 3), 'hé', 3],
  ['A(text, huge) is clamped', () => new SStringA('ab', 1000), 'ab', 2],
  ['A(text, negative) is the text', () => new SStringA('ab', -5), 'ab', 2],
  ['A(text, BigInt)', () => new SStringA('abcdef', 2n ** 32n + 3n), 'abc', 3],
  ['A(number)', () => new SStringA(5), '', 0],
  ['A(non-string, n)', () => new SStringA({}, 50), '', 0],
  ['A(embedded NUL)', () => new SStringA('ab\0cd'), 'ab', 2],
  ['W()', () => new SStringW(), '', 0],
  ['W(text)', () => new SStringW('日本語 ok'), '日本語 ok', 6],
  ['W(text, bytes)', () => new SStringW('日本語', 6), '日本', 2],
  ['W(text, BigInt bytes)', () => new SStringW('日本語', 3n), '日', 1],
  ['W(text, huge)', () => new SStringW('é€', 1e9), 'é€', 2],
  ['W(emoji)', () => new SStringW('a😀b'), 'a😀b', 3],
  ['W(non-string, n)', () => new SStringW(null, 4), '', 0],
];
for (const [label, make, text, len] of ctors) {
  const s = make();
  c.eq(`${label} text`, s.c_str(), text);
  c.eq(`${label} length`, s.GetLength(), len);
}
{
  // A length that ends inside a character converts only the bytes it covers.
  const w = new SStringW('é', 1);
  c.eq('W(text, 1) of a two-byte character stays short', w.GetLength() <= 1, true);
}

// 8-bit editing: indexes and lengths are bytes of the UTF-8 form.
{
  const a = new SStringA('Grüße');
  c.eq('A GetAt ASCII', a.GetAt(0), 71);
  c.eq('A GetAt byte of ü', a.GetAt(2), 0xc3);
  c.eq('A Find', a.Find('ß', 0), 4);
  c.eq('A FindChar', a.FindChar('e', 0), 6);
  c.eq('A FindChar by number', a.FindChar(101, 0), 6);
  c.eq('A ReverseFind absent', a.ReverseFind('z'), -1);
  c.eq('A Insert', a.Insert(0, '» '), 10);
  c.eq('A AppendStr clamped', [a.AppendStr(' «xyz', 1000), a.c_str()], [undefined, '» Grüße «xyz']);
  c.eq('A Delete', [a.Delete(a.GetLength() - 3, 3), a.c_str()], [13, '» Grüße «']);
  c.eq('A Replace', [a.Replace('ü', 'ue'), a.c_str()], [1, '» Grueße «']);
  a.ToUpper();
  c.eq('A ToUpper ASCII only', a.c_str(), '» GRUEßE «');
  c.eq('A CompareNoCase', a.CompareNoCase('» grueße «'), 0);
  c.eq('A Compare', sign(a.Compare('» GRUEßE «')), 0);
  c.eq('A Compare greater', sign(a.Compare('»')), 1);
  a.Assign2('abcdef', 3);
  c.eq('A Assign2', a.c_str(), 'abc');
  a.Assign2('xy', 99);
  c.eq('A Assign2 clamped', a.c_str(), 'xy');
  a.Assign2(42, 10);
  c.eq('A Assign2 non-string', [a.c_str(), a.GetLength()], ['', 0]);
  a.Assign('  mid  ');
  a.TrimBlank();
  c.eq('A TrimBlank', a.c_str(), 'mid');
  a.AppendChar('!');
  a.AppendChar(63);
  c.eq('A AppendChar forms', a.c_str(), 'mid!?');
  c.eq('A ReplaceChar', [a.ReplaceChar('!', '.'), a.c_str()], [1, 'mid.?']);
  c.eq('A Remove', [a.Remove('m'), a.c_str()], [1, 'id.?']);
  a.Assign('xxabcxx');
  a.Trim('x');
  c.eq('A Trim', a.c_str(), 'abc');
  c.eq('A IsEmpty is a number', [a.IsEmpty(), new SStringA().IsEmpty()], [0, 1]);
  a.Empty();
  c.eq('A Empty', [a.c_str(), a.GetLength()], ['', 0]);
  const other = new SStringA('copied ✓');
  a.Copy(other);
  c.eq('A Copy', a.c_str(), 'copied ✓');
  c.eq('A GetBuffer is BigInt', typeof a.GetBuffer(16), 'bigint');
  a.ReleaseBuffer(-1);
  c.eq('A after ReleaseBuffer', a.c_str(), 'copied ✓');
  c.eq('A GetPrivData is BigInt', typeof a.GetPrivData(), 'bigint');
  a.SetLength(3);
  c.eq('A SetLength', a.c_str(), 'cop');
}

// Wide editing: indexes are characters.
{
  const w = new SStringW('Grüße, 世界');
  c.eq('W length', w.GetLength(), 9);
  c.eq('W GetAt code point', w.GetAt(7), 0x4e16);
  c.eq('W Find', w.Find('世界', 0), 7);
  c.eq('W FindChar', w.FindChar('界', 0), 8);
  c.eq('W ReverseFind', w.ReverseFind('ü'), 2);
  c.eq('W ReplaceChar', [w.ReplaceChar('ü', 'u'), w.c_str()], [1, 'Gruße, 世界']);
  c.eq('W Replace', [w.Replace('世界', 'Welt'), w.c_str()], [1, 'Gruße, Welt']);
  c.eq('W InsertChar', [w.InsertChar(0, '¡'), w.c_str()], [12, '¡Gruße, Welt']);
  c.eq('W Insert', [w.Insert(12, ' 🌍'), w.c_str()], [14, '¡Gruße, Welt 🌍']);
  c.eq('W Delete', [w.Delete(12, 5), w.c_str()], [12, '¡Gruße, Welt']);
  w.SetAt(1, 'g');
  w.SetAt(2, 0x52);
  c.eq('W SetAt both forms', w.c_str(), '¡gRuße, Welt');
  w.AppendChar('ö');
  c.eq('W AppendChar', w.c_str(), '¡gRuße, Weltö');
  w.AppendStr('äbc', 2);
  c.eq('W AppendStr counts characters', w.c_str(), '¡gRuße, Weltöäb');
  w.AppendStr('xyz', 1000);
  c.eq('W AppendStr clamped', w.c_str(), '¡gRuße, Weltöäbxyz');
  w.Assign2('日本語', 2);
  c.eq('W Assign2', w.c_str(), '日本');
  w.Assign2(undefined, 2);
  c.eq('W Assign2 non-string', w.c_str(), '');
  w.Assign('a-b-c');
  c.eq('W Replace with a longer text', [w.Replace('-', '--'), w.c_str()], [2, 'a--b--c']);
  c.eq('W Remove', [w.Remove('-'), w.c_str()], [4, 'abc']);
  w.ToUpper();
  c.eq('W ToUpper', w.c_str(), 'ABC');
  c.eq('W CompareNoCase', w.CompareNoCase('abc'), 0);
  c.eq('W Compare', sign(w.Compare('ABD')), -1);
  const copy = new SStringW();
  copy.Copy(w);
  c.eq('W Copy', copy.c_str(), 'ABC');
  c.eq('W GetBufferSetLength is BigInt', typeof copy.GetBufferSetLength(2), 'bigint');
  copy.ReleaseBuffer(2);
  c.eq('W after GetBufferSetLength', copy.c_str(), 'AB');
  copy.Assign('  ✓  ');
  copy.TrimBlank();
  c.eq('W TrimBlank', copy.c_str(), '✓');
  copy.TrimLeft('✓');
  c.eq('W TrimLeft', copy.c_str(), '');
}

// Character arguments: a one-character string or a code; anything else passes 0.
{
  const a = new SStringA('abc');
  c.eq('A FindChar two-byte char passes 0', a.FindChar('é', 0), -1);
  const w = new SStringW('a😀b');
  c.eq('W FindChar beyond U+FFFF passes 0', w.FindChar('😀', 0), -1);
  c.eq('W FindChar empty passes 0', w.FindChar('', 0), -1);
  c.eq('W FindChar code point', w.FindChar(0x1f600, 0), 1);
}

// Wrapper and class layout.
c.eq('SStringA answers all 33 methods', ['GetLength', 'IsEmpty', 'Empty', 'GetAt', 'SetAt', 'c_str', 'Compare',
  'CompareNoCase', 'TrimBlank', 'InsertChar', 'Insert', 'Delete', 'ReplaceChar', 'Replace', 'Remove', 'FindChar',
  'ReverseFind', 'Find', 'GetBuffer', 'ReleaseBuffer', 'GetBufferSetLength', 'SetLength', 'Copy', 'Assign',
  'Assign2', 'GetPrivData', 'ToUpper', 'ToLower', 'TrimRight', 'TrimLeft', 'Trim', 'AppendChar', 'AppendStr']
  .filter(m => typeof new SStringA()[m] !== 'function' || typeof new SStringW()[m] !== 'function'), []);
c.eq('exports', ['SStringA', 'SStringW', 'IStringA', 'IStringW'].map(n => n in kuvo4), [true, true, false, false]);

// A long text survives both ways.
{
  const long = 'ü'.repeat(100000);
  c.eq('long A', new SStringA(long).GetLength(), 200000);
  c.eq('long W', new SStringW(long).c_str() === long, true);
}

c.done();

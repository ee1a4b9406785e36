// Reference counts through IObjRef: BigInt results, framework objects given back to 0, and objects
// that a script object owns, which live exactly as long as that script object.
import * as kuvo4 from 'kuvo4';
import { SXmlDoc } from 'kuvo4';
import { foreignDoc, keptDoc, docsDestroyed } from 'valtest';
import { Checks } from './check.js';

const c = new Checks('objref');

c.eq('IObjRef is not exported', 'IObjRef' in kuvo4, false);

// A framework object fresh from a factory: the script holds its one reference.
{
  const d = foreignDoc();
  c.eq('counting', [d.AddRef(), d.Release()], [2n, 1n]);
  const last = d.Release();
  c.eq('last release', [last === 0n, last === 0, typeof last], [true, false, 'bigint']);
  c.eq('destroyed', docsDestroyed(), 1);
  c.throws('wrapper of a destroyed object', () => d.Root(), TypeError, 'no this pointer exist');
  c.throws('second release', () => d.Release(), TypeError, 'no this pointer exist');
}
{
  const d = foreignDoc();
  c.eq('OnFinalRelease', d.OnFinalRelease(), undefined);
  c.eq('destroyed by OnFinalRelease', docsDestroyed(), 2);
  c.throws('after OnFinalRelease', () => d.AddRef(), TypeError, 'no this pointer exist');
}

// Two wrappers of one object share its count.
{
  const a = keptDoc(), b = keptDoc();
  c.eq('distinct wrappers', a === b, false);
  c.eq('shared count', [a.AddRef(), b.Release()], [2n, 1n]);
}

// A document that its script object owns: the first reference is the script object's.
{
  const d = new SXmlDoc();
  d.LoadString('<a><b/></a>', 0x74);
  c.eq('owned counting', [d.AddRef(), d.AddRef(), d.Release(), d.Release()], [2n, 3n, 2n, 1n]);
  c.eq('release of the first reference is refused', d.Release(), 1n);
  c.eq('OnFinalRelease is refused', d.OnFinalRelease(), undefined);
  c.eq('still whole', [d.Root().FirstChild().FirstChild().Name(), d.AddRef(), d.Release()], ['b', 2n, 1n]);
}

c.done();

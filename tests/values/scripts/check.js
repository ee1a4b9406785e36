// Case checks for the fixture scripts: every mismatch is collected, and done() throws them all at
// once so a failing run shows each broken case.
function show(v) {
  if (typeof v === 'bigint') return `${v}n`;
  if (typeof v === 'string') return JSON.stringify(v);
  if (Array.isArray(v)) return `[${v.map(show).join(', ')}]`;
  return String(v);
}

function same(got, want) {
  if (Array.isArray(want))
    return Array.isArray(got) && got.length === want.length && want.every((w, i) => same(got[i], w));
  if (typeof want === 'number' && Number.isNaN(want)) return typeof got === 'number' && Number.isNaN(got);
  return got === want;
}

export class Checks {
  constructor(name) {
    this.name = name;
    this.failures = [];
    this.count = 0;
  }
  eq(label, got, want) {
    this.count++;
    if (!same(got, want)) this.failures.push(`${label}: got ${show(got)}, want ${show(want)}`);
  }
  near(label, got, want, eps = 1e-5) {
    this.count++;
    const ok = got.length === want.length && want.every((w, i) => Math.abs(got[i] - w) <= eps);
    if (!ok) this.failures.push(`${label}: got ${show(got)}, want ${show(want)}`);
  }
  // fn must throw an error of class `type`; `text`, when given, must be its message.
  throws(label, fn, type, text) {
    this.count++;
    try {
      fn();
    } catch (e) {
      if (!(e instanceof type)) this.failures.push(`${label}: threw ${e && e.name}: ${e && e.message}, want ${type.name}`);
      else if (text !== undefined && e.message !== text) this.failures.push(`${label}: message ${show(e.message)}, want ${show(text)}`);
      return;
    }
    this.failures.push(`${label}: did not throw, want ${type.name}`);
  }
  done() {
    if (this.failures.length)
      throw new Error(`${this.name}: ${this.failures.length} of ${this.count} checks failed\n  ` + this.failures.join('\n  '));
    if (this.count === 0) throw new Error(`${this.name}: no checks ran`);
  }
}

export const R = r => [r.left, r.top, r.right, r.bottom];
export const P = p => [p.x, p.y];
export const S = s => [s.cx, s.cy];
export const INT_MAX = 2147483647;
// Written as integer arithmetic: the engine keeps it an int (its double-to-int32 path negates
// INT_MIN, which the sanitizer build reports).
export const INT_MIN = -2147483647 - 1;

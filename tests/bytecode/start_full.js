// A start script with a constant of every kind its byte code keeps: a module with imports and
// exports, closures, a constant pool with a regular expression, a BigInt, a template object, a
// float and wide text, object and array literals. main() returns 6 when every check holds, else
// the number of the first that does not.
import * as std from "std";
import { sprintf } from "std";
export { sprintf as format } from "std";
export * from "os";

export const limits = { low: 1, high: [2, 3.5, "four"] };
export let calls = 0;

export function counter(start) {
  let count = start;
  return { up: () => ++count, get value() { return count; } };
}

const pattern = /a+(b|c)*d/gu;
const big = 1180591620717411303429n;
const tag = (strings, ...values) => strings.raw.join("|") + "#" + values.join(",");
const arrow = "x→y";

globalThis.main = function () {
  calls++;
  const c = counter(limits.low);
  c.up();
  const checks = [
    c.value === 2 && limits.high[1] * 2 === 7,
    tag`n=${c.value}\t${big % 7n}` === "n=|\\t|#2,0",
    "xaabcbd aad ad".match(pattern).join() === "aabcbd,aad,ad",
    sprintf("%s %d", arrow, calls) === "x→y 1" && std.strerror(0).length > 0,
  ];
  const failed = checks.indexOf(false);
  return failed < 0 ? 6 : failed + 1;
};

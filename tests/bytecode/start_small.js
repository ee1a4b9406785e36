// The smallest start script: an export and a function that reads it.
export const six = 6;
globalThis.main = () => six;

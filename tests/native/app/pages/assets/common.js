// Test pages report through the test program's own command.
export const shell = window.__VENDARO_SHELL__;
export const report = (name, value) => shell.invoke('test.report', { name, value });
export const outcome = (promise) =>
  promise.then((value) => ({ ok: true, value }), (error) => ({ ok: false, error: String(error) }));
export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

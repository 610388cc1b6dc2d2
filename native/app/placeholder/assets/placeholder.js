// Shows the window at once, as the real interface does after its first status check.
const shell = window.__VENDARO_SHELL__;
if (shell) {
  shell.window.show().then(() => shell.window.setFocus()).catch(() => {});
}

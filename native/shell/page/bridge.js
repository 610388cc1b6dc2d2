// Page side of the command bridge, run before the page's own script.
// window.__VENDARO_SHELL__.invoke(command, args) answers through a promise (a
// failure rejects with the shell's text); listen(event, handler) calls the
// handler with each event's payload and resolves to its unlisten function.
// The placeholders are filled by the shell.
(() => {
  'use strict';
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.vendaro;
  if (!channel || window.__VENDARO_SHELL__) return;
  const key = '__VENDARO_KEY__';
  const withDialogs = __VENDARO_DIALOGS__;

  const invoke = (command, args) => {
    let message;
    try {
      message = JSON.stringify({ key, command: String(command), args: args === undefined ? {} : args });
    } catch (error) {
      return Promise.reject(`invalid args for command ${command}: ${error}`);
    }
    return channel.postMessage(message).then((reply) => {
      const answer = JSON.parse(reply);
      if (answer.ok) return answer.value;
      throw answer.error;
    });
  };

  const listeners = new Map();
  let nextId = 1;
  const listen = (event, handler) => {
    const name = String(event);
    let set = listeners.get(name);
    const first = !set;
    if (first) {
      set = new Map();
      listeners.set(name, set);
    }
    const id = nextId++;
    set.set(id, handler);
    const unlisten = () => {
      const current = listeners.get(name);
      if (!current || !current.delete(id) || current.size > 0) return;
      listeners.delete(name);
      invoke('event.unlisten', { event: name }).catch(() => {});
    };
    if (!first) return Promise.resolve(unlisten);
    return invoke('event.listen', { event: name }).then(() => unlisten, (error) => {
      unlisten();
      throw error;
    });
  };
  const emit = (event, payload) => {
    const set = listeners.get(event);
    if (!set) return;
    for (const handler of Array.from(set.values())) {
      try {
        handler(payload);
      } catch (error) {
        setTimeout(() => { throw error; });
      }
    }
  };

  const call = (command) => (args) => invoke(command, args);
  const api = Object.freeze({
    invoke,
    listen,
    window: Object.freeze({
      show: call('window.show'),
      setFocus: call('window.set_focus'),
      close: call('window.close'),
      isFullscreen: call('window.is_fullscreen'),
      isMaximized: call('window.is_maximized'),
      setFullscreen: (fullscreen) => invoke('window.set_fullscreen', { fullscreen: Boolean(fullscreen) }),
      maximize: call('window.maximize'),
      unmaximize: call('window.unmaximize'),
      availableMonitors: call('window.available_monitors'),
      primaryMonitor: call('window.primary_monitor'),
      currentMonitor: call('window.current_monitor'),
      onMoved: (handler) => listen('window.moved', handler),
      onResized: (handler) => listen('window.resized', handler),
      onScaleChanged: (handler) => listen('window.scale_changed', handler),
    }),
    dialog: Object.freeze({
      save: (options) => invoke('dialog.save', options || {}),
      message: (message, options) => invoke('dialog.message', Object.assign({}, options, { message: String(message) })),
      confirm: (message, options) => invoke('dialog.confirm', Object.assign({}, options, { message: String(message) })),
    }),
    app: Object.freeze({
      getName: call('app.name'),
      getVersion: call('app.version'),
    }),
  });
  Object.defineProperty(window, '__VENDARO_SHELL__', { value: api, writable: false, configurable: false, enumerable: false });
  Object.defineProperty(window, '__VENDARO_EMIT__', { value: emit, writable: false, configurable: false, enumerable: false });

  if (withDialogs) {
    // alert does not wait; confirm answers later, as a promise of true or false.
    window.alert = (message) => {
      invoke('dialog.message', { message: message === undefined ? '' : String(message) }).catch(() => {});
    };
    window.confirm = (message) =>
      invoke('dialog.confirm', { message: message === undefined ? '' : String(message) }).then(Boolean, () => false);
  }
})();

import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { hasTool, startXvfb } from './desktop.ts';
import { artifactsDir } from './paths.ts';
import { freePort, startProcess, stopProcess, untilReady } from './processes.ts';

// The engine of the program's own window, WebKitGTK, driven through its
// WebDriver (WebKitWebDriver, Debian's webkit2gtk-driver) in a private Xvfb:
// plain W3C WebDriver over HTTP, the page driven by scripts run in it.

/** Why WebKitGTK cannot be driven here, or null when it can. */
export function webkitPending(): string | null {
  if (!hasTool('WebKitWebDriver')) return 'WebKitWebDriver is not installed (webkit2gtk-driver)';
  if (!hasTool('Xvfb')) return 'Xvfb is not installed';
  return null;
}

export interface WebKitPage {
  /** Opens the address and waits for the page's load. */
  goto(url: string): Promise<void>;
  /** Loads the page again through the driver, which waits for the load (a reload from a script races the driver's next command). */
  reload(): Promise<void>;
  /** Runs `fn` in the page with these arguments (JSON values) and answers what it returns (awaited when a promise). */
  run<T, A extends unknown[]>(fn: (...args: A) => T | Promise<T>, ...args: A): Promise<T>;
  /** Sets the page's own size (the window's inside) to width × height. */
  resize(width: number, height: number): Promise<void>;
  /** Keeps a picture of the page among the artefacts. */
  screenshot(name: string): Promise<void>;
  close(): Promise<void>;
}

/** Starts Xvfb and WebKitWebDriver, and opens one session (one MiniBrowser window) in it. */
export async function startWebKit(): Promise<WebKitPage> {
  const xvfb = await startXvfb();
  const port = await freePort();
  let output = '';
  const driver = startProcess('WebKitWebDriver', 'WebKitWebDriver', [`--port=${port}`], {
    env: { ...process.env, DISPLAY: xvfb.display },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  driver.stdout!.on('data', (d) => (output += d));
  driver.stderr!.on('data', (d) => (output += d));
  const base = `http://127.0.0.1:${port}`;
  const stop = async () => {
    await stopProcess(driver).catch(() => undefined);
    await xvfb.stop().catch(() => undefined);
  };

  async function call(method: string, path: string, body?: unknown): Promise<unknown> {
    const answer = await fetch(`${base}${path}`, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = (await answer.json()) as { value: unknown };
    if (!answer.ok) {
      const error = json.value as { error?: string; message?: string };
      // What the driver and its browser printed says why a session ended (a crashed web process, say).
      const said = output.trim().split('\n').slice(-15).join('\n');
      throw new Error(`WebKitWebDriver ${method} ${path}: ${error?.error ?? answer.status} ${error?.message ?? ''}${said ? `\nthe driver printed:\n${said}` : ''}`);
    }
    return json.value;
  }

  try {
    await untilReady(driver, 'WebKitWebDriver', () => output, () =>
      fetch(`${base}/status`)
        .then((r) => r.json() as Promise<{ value: { ready: boolean } }>)
        .then((s) => s.value.ready)
        .catch(() => false),
    );
    const session = (await call('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { args: ['--automation'] } } },
    })) as { sessionId: string };
    const at = `/session/${session.sessionId}`;

    const page: WebKitPage = {
      async goto(url) {
        await call('POST', `${at}/url`, { url });
      },
      async reload() {
        await call('POST', `${at}/refresh`, {});
      },
      async run(fn, ...args) {
        // The test runner's name helper, which the function's text may call.
        const script = `var __name = (f) => f; const done = arguments[arguments.length - 1];
          Promise.resolve().then(() => (${fn.toString()}).apply(null, Array.prototype.slice.call(arguments, 0, -1)))
            .then((value) => done({ value }), (error) => done({ error: String(error && error.stack || error) }));`;
        const answer = (await call('POST', `${at}/execute/async`, { script, args })) as { value?: never; error?: string };
        if (answer.error) throw new Error(`in WebKitGTK: ${answer.error}`);
        return answer.value as never;
      },
      async resize(width, height) {
        // The window's frame is what it is: the inside is measured and the window set again.
        let rect = { width, height };
        for (let i = 0; i < 3; i++) {
          await call('POST', `${at}/window/rect`, rect);
          const inside = await page.run(() => [window.innerWidth, window.innerHeight]);
          if (inside[0] === width && inside[1] === height) return;
          rect = { width: rect.width + width - inside[0], height: rect.height + height - inside[1] };
        }
        throw new Error(`the WebKitGTK page does not take ${width}×${height}`);
      },
      async screenshot(name) {
        const png = (await call('GET', `${at}/screenshot`)) as string;
        mkdirSync(artifactsDir, { recursive: true });
        writeFileSync(join(artifactsDir, `${name}.png`), Buffer.from(png, 'base64'));
      },
      async close() {
        await call('DELETE', at).catch(() => undefined);
        await stop();
      },
    };
    await call('POST', `${at}/timeouts`, { script: 60_000 });
    return page;
  } catch (error) {
    await stop();
    throw error;
  }
}

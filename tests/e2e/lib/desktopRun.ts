import { after, before, type TestContext } from 'node:test';
import { desktopBinary, desktopPending, startDesktop, type Desktop } from './desktop.ts';
import { freePort, startMainPc, type MainPcProcess } from './processes.ts';

export interface DesktopRun {
  mainPc: MainPcProcess;
  desktop: Desktop;
  /** Why the file's tests do not run here; empty when they do. */
  pending: string;
  skip(t: TestContext): boolean;
}

/**
 * The real desktop program and a main PC of its own, started before a file's
 * tests and stopped after them. `notNow` holds the tests back for a reason of
 * the file's; `showOutput` prints what the program said at the end.
 */
export function desktopWithMainPc({ notNow = '', showOutput = false } = {}): DesktopRun {
  const run: DesktopRun = {
    mainPc: undefined as unknown as MainPcProcess,
    desktop: undefined as unknown as Desktop,
    pending: '',
    skip(t) {
      if (run.pending) t.skip(`PENDING: ${run.pending}`);
      return run.pending !== '';
    },
  };
  before(async () => {
    run.pending = notNow || (desktopPending() ?? '');
    if (run.pending) return;
    run.mainPc = await startMainPc({ port: await freePort() });
    run.desktop = await startDesktop(desktopBinary()!);
    console.log(`desktop program: ${desktopBinary()}`);
  });
  after(async () => {
    if (showOutput && run.desktop) console.log(`the program said:\n${run.desktop.stderr().slice(-20_000)}`);
    await run.desktop?.stop();
    await run.mainPc?.stop();
  });
  return run;
}

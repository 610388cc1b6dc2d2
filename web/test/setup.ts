import { afterEach } from 'vitest';
import { cleanup, configure } from '@testing-library/react';
import { resetOwedForTests } from '../src/owed/record';
import { setSignedIn } from '../src/owed/signedIn';

// findBy…/waitFor wait up to 1 s by default; a lazily loaded screen on a
// loaded machine (every core busy) can take several seconds to arrive. The
// wait ends as soon as the page shows what is asked for.
configure({ asyncUtilTimeout: 10_000 });

afterEach(() => {
  cleanup();
  // What one test kept for the station is not the next one's.
  resetOwedForTests();
  setSignedIn(null);
});

import { afterEach } from 'vitest';
import { cleanup, configure } from '@testing-library/react';

// findBy…/waitFor wait up to 1 s by default; a lazily loaded screen on a
// loaded machine (every core busy) can take several seconds to arrive. The
// wait ends as soon as the page shows what is asked for.
configure({ asyncUtilTimeout: 10_000 });

afterEach(() => cleanup());

import { afterEach } from 'vitest';
import { cleanup, configure } from '@testing-library/react';

// findBy…/waitFor wait up to 1 s by default; a lazily loaded screen on a
// loaded machine can take longer to arrive.
configure({ asyncUtilTimeout: 5_000 });

afterEach(() => cleanup());

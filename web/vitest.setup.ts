import { afterEach } from 'vitest';
import { cleanup, configure } from '@testing-library/react';

// A condition a test waits for may take seconds on a loaded two-core machine; the default
// of one second is a wall-clock limit, not a condition.
configure({ asyncUtilTimeout: 10_000 });

afterEach(() => {
  cleanup();
  localStorage.clear();
  sessionStorage.clear();
});

import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    include: ['test/**/*.test.ts'],
    environment: 'node',
    // Bounds a test that hangs; each wait inside has its own, shorter time-out.
    testTimeout: 120_000,
    hookTimeout: 120_000,
  },
});

import js from '@eslint/js';
import reactHooks from 'eslint-plugin-react-hooks';
import { defineConfig, globalIgnores } from 'eslint/config';
import globals from 'globals';
import tseslint from 'typescript-eslint';

export default defineConfig([
  globalIgnores(['e2e/.out/', 'node_modules/']),
  {
    files: ['src/**/*.{ts,tsx}', 'e2e/**/*.{ts,tsx}', '*.ts'],
    extends: [js.configs.recommended, tseslint.configs.recommended, reactHooks.configs.flat.recommended],
    languageOptions: { globals: globals.browser },
    rules: {
      // The shell channel rejects with plain failure texts, by contract.
      'no-throw-literal': 'off',
    },
  },
  // The web UI is built in layers (foundation, chat, chat UI, the app frame, the
  // community pages): a module imports only from its own layer and those below it,
  // so no two layers import each other in a circle.
  ...[
    ['src/foundation/**', ['chat', 'chat-ui', 'app', 'community']],
    ['src/chat/**', ['chat-ui', 'app', 'community']],
    ['src/chat-ui/**', ['app', 'community']],
    ['src/community/**', ['app']],
  ].map(([files, above]) => ({
    files: [files],
    rules: {
      'no-restricted-imports': [
        'error',
        { patterns: [{ regex: `^(\\.\\./)+(${above.join('|')})/`, message: 'A layer imports only from itself and the layers below it.' }] },
      ],
    },
  })),
  {
    files: ['e2e/**/*.mjs', 'tools/**/*.mjs', 'eslint.config.js'],
    extends: [js.configs.recommended],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
]);

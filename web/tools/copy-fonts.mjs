// Refreshes web/public/fonts from the pinned inter-ui package (Inter 3.012,
// hinted static TrueType), so the shipped font files always come from a
// packaged release rather than from a hand-made copy. The licence (SIL OFL
// 1.1) travels inside each file's name table, so nothing else is copied.
import { copyFileSync, mkdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);
const pkg = dirname(require.resolve('inter-ui/package.json'));
const source = join(pkg, 'Inter (web hinted)');
const target = fileURLToPath(new URL('../public/fonts/', import.meta.url));

mkdirSync(target, { recursive: true });
for (const weight of ['Regular', 'Medium', 'SemiBold', 'Bold']) {
  copyFileSync(join(source, `Inter-${weight}.ttf`), join(target, `Inter-${weight}.ttf`));
}
console.log(`fonts copied from ${source}`);

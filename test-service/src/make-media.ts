// `npm run media`: makes the seed's sample media ahead of the first start.
import { MEDIA_DIR, sampleMedia } from './data/sample-media';

const made = sampleMedia();
const missing = Object.entries(made)
  .filter(([, bytes]) => bytes === null)
  .map(([name]) => name);
process.stdout.write(
  missing.length === 0 ? `sample media ready in ${MEDIA_DIR}\n` : `sample media missing: ${missing.join(', ')}\n`,
);

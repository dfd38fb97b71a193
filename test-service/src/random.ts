// One seeded pseudo-random sequence for everything the service makes up: the
// seed's data and the jitter of its network, so each repeats from its seed.

/** mulberry32: small, fast and good enough for made-up data and delays; numbers in [0, 1). */
export function seededRandom(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

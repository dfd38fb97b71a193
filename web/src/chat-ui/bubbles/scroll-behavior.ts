// Smooth scrolls jump instead while the member prefers reduced motion.

const REDUCED_MOTION = '(prefers-reduced-motion: reduce)';

export function scrollBehavior(behavior: ScrollBehavior): ScrollBehavior {
  if (typeof window === 'undefined' || typeof window.matchMedia !== 'function') return behavior;
  return window.matchMedia(REDUCED_MOTION).matches ? 'auto' : behavior;
}

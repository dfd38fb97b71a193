// Per-record change counters for optimistic edits: an answer or a rollback is
// applied only when nothing newer touched the record since its request began.

export interface VersionRegistry {
  /** The new version: the previous one (0 when none) plus 1. */
  bump(id: number): number;
  current(id: number): number;
  markDeleted(id: number): void;
  isDeleted(id: number): boolean;
  /** True while the record is not deleted and still at the given version. */
  unchangedSince(id: number, version: number): boolean;
}

export function createVersionRegistry(): VersionRegistry {
  const versions = new Map<number, number>();
  const deleted = new Set<number>();
  const registry: VersionRegistry = {
    bump(id) {
      const next = (versions.get(id) ?? 0) + 1;
      versions.set(id, next);
      return next;
    },
    current: (id) => versions.get(id) ?? 0,
    markDeleted(id) {
      deleted.add(id);
      registry.bump(id);
    },
    isDeleted: (id) => deleted.has(id),
    unchangedSince: (id, version) => !deleted.has(id) && (versions.get(id) ?? 0) === version,
  };
  return registry;
}

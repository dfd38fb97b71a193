// The community's cache key that the chat's hide-and-block flow also invalidates:
// kept below both, so the chat needs nothing from the community's modules.
export const feedRootKey = ['feed'] as const;

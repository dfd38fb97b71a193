export * from './conversions';
export * from './paginated';
export * from './users';
export * from './chat';
export * from './posts';
export * from './directory';
export * from './account';

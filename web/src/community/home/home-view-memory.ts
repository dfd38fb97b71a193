// What the home page looked like when the member left it, for the life of the page.
export type HomeTab = 'latest' | 'trending';

export const homeViewMemory: { scrollTop: number; topic: number | null; tab: HomeTab; search: string } = {
  scrollTop: 0,
  topic: null,
  tab: 'latest',
  search: '',
};

import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { clearAllDrafts, getDraft, setDraft } from './drafts';
import { sessionStore } from './session';

const KEY = 'tv.drafts.ann@example.com';
const stored = () => JSON.parse(localStorage.getItem(KEY) ?? 'null');

describe('drafts', () => {
  beforeEach(() => sessionStore.signIn('token', 'Ann@Example.com'));
  afterEach(() => sessionStore.clear());

  it('are stored per account under the lower-cased address, and read back', () => {
    setDraft('group-5', { text: 'Hello @Bo', mentions: [{ id: 2, name: 'Bo' }], category: null });
    expect(stored()).toEqual({ 'group-5': { text: 'Hello @Bo', mentions: [{ id: 2, name: 'Bo' }], category: null } });
    expect(getDraft('group-5')).toEqual({ text: 'Hello @Bo', mentions: [{ id: 2, name: 'Bo' }], category: null });
    expect(getDraft('group-6')).toBeNull();
  });

  it('a blank draft without a topic is removed, and the last removal removes the entry', () => {
    setDraft('group-5', { text: 'keep', mentions: [], category: null });
    setDraft('new-post', { text: '   ', mentions: [], category: 3 });
    expect(Object.keys(stored())).toEqual(['group-5', 'new-post']);
    setDraft('group-5', { text: ' \n\t ', mentions: [], category: null });
    expect(Object.keys(stored())).toEqual(['new-post']);
    setDraft('new-post', null);
    expect(localStorage.getItem(KEY)).toBeNull();
  });

  it('reads leniently: bad mentions become none, a missing topic null, junk no drafts at all', () => {
    localStorage.setItem(KEY, JSON.stringify({ a: { text: 'x', mentions: 'no' }, b: { text: 5 }, c: 'text' }));
    expect(getDraft('a')).toEqual({ text: 'x', mentions: [], category: null });
    expect([getDraft('b'), getDraft('c'), getDraft('toString')]).toEqual([null, null, null]);
    localStorage.setItem(KEY, '{not json');
    expect(getDraft('a')).toBeNull();
    setDraft('a', { text: 'fresh', mentions: [], category: null });
    expect(stored()).toEqual({ a: { text: 'fresh', mentions: [], category: null } });
  });

  it('signed out, nothing is read or written', () => {
    setDraft('group-5', { text: 'mine', mentions: [], category: null });
    sessionStore.clear();
    expect(getDraft('group-5')).toBeNull();
    setDraft('group-6', { text: 'lost', mentions: [], category: null });
    expect(Object.keys(localStorage).filter((key) => key.startsWith('tv.drafts.'))).toEqual([KEY]);
  });

  it('clearAllDrafts removes every account’s drafts and nothing else', () => {
    localStorage.setItem('tv.drafts.bo@example.com', '{}');
    localStorage.setItem('tv.drafts.cy@example.com', '{}');
    localStorage.setItem('tv.theme', 'dark');
    setDraft('group-5', { text: 'mine', mentions: [], category: null });
    clearAllDrafts();
    expect(Object.keys(localStorage).sort()).toEqual(['tv.email', 'tv.theme', 'tv.token']);
  });
});

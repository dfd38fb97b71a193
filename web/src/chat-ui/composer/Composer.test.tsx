import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getDraft, setDraft } from '../../foundation/drafts';
import type { Mentionable, Paginated } from '../../foundation/schemas';
import { sessionStore } from '../../foundation/session';
import { Composer, type ComposerProps } from './Composer';
import { insertMention, mentionQuery } from './mention-query';

vi.mock('../../chat/voice/recorder', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../chat/voice/recorder')>()),
  getRecordingSupport: () => Promise.resolve({ ok: false, reason: 'No microphone here.' }),
}));

const PEOPLE: Mentionable[] = [
  { id: 1, name: 'Ann', has_emberline: false },
  { id: 2, name: 'Anna', has_emberline: false },
];
const source = (query: string): Promise<Paginated<Mentionable>> =>
  Promise.resolve({
    data: PEOPLE.filter((p) => p.name!.toLowerCase().startsWith(query.toLowerCase())),
    current_page: 1,
    last_page: 1,
  });

function renderComposer(props: Partial<ComposerProps> = {}) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const wrap = ({ children }: { children: ReactNode }) => <QueryClientProvider client={client}>{children}</QueryClientProvider>;
  const onSend = props.onSend ?? vi.fn();
  const view = render(<Composer mentionSource={source} mentionKey="test" {...props} onSend={onSend} />, { wrapper: wrap });
  const area = screen.getByRole('textbox') as HTMLTextAreaElement;
  return { ...view, area, onSend };
}

/** Types a whole new value with the caret at `caret` (the end by default), where it stands as the change arrives. */
function type(area: HTMLTextAreaElement, value: string, caret = value.length) {
  fireEvent.change(area, { target: { value, selectionStart: caret, selectionEnd: caret } });
  fireEvent.keyUp(area, { key: 'x' });
}

async function pickPerson(name: string) {
  const option = await screen.findByRole('option', { name: new RegExp(`^${name}$`) }, { timeout: 2000 });
  fireEvent.click(option);
}

const nextFrame = () => act(() => new Promise((resolve) => requestAnimationFrame(() => resolve(undefined))));

beforeEach(() => {
  sessionStore.signIn('token', 'Member@Brindlemoor.test');
});
afterEach(() => {
  sessionStore.clear();
});

describe('mentionQuery', () => {
  it.each([
    ['hi @an', 'an'],
    ['@', ''],
    ['a@b', null],
    ['hi\n@bo', 'bo'],
    ["@o'neil-smith j.r", "o'neil-smith j.r"],
    ['@ann lee smith', 'ann lee smith'],
    ['@ann lee smith jones', null],
    ['@ann lee smith ', null],
    ['@ann!', null],
  ])('%j gives %j', (before, query) => {
    expect(mentionQuery(before)).toBe(query);
  });

  it('a member without a name is inserted as "Member" and the id', () => {
    expect(insertMention('x @q', 4, { id: 9, name: null })).toEqual({ text: 'x @Member 9 ', caret: 12, at: 2 });
  });
});

describe('picking and encoding mentions', () => {
  it('a pick mid-text keeps the rest, puts the caret after the blank; Ann and Anna both encode', async () => {
    const { area, onSend } = renderComposer();
    type(area, 'hi @an there', 6);
    expect(area.getAttribute('aria-expanded')).toBe('true');
    await pickPerson('Ann');
    expect(area.value).toBe('hi @Ann  there');
    await nextFrame();
    expect(area.selectionStart).toBe(8);
    expect(document.activeElement).toBe(area);

    type(area, 'hi @Ann  there @anna');
    await pickPerson('Anna');
    expect(area.value).toBe('hi @Ann  there @Anna ');
    type(area, 'hi @Ann  there @Anna, and @Annabel by hand, bye');
    fireEvent.keyDown(area, { key: 'Enter' });
    expect(onSend).toHaveBeenCalledWith('hi @[1:Ann]  there @[2:Anna], and @Annabel by hand, bye');
  });

  it('a picked member stays mentioned with a letter or digit typed right after the name; a longer name typed by hand does not', async () => {
    const { area, onSend } = renderComposer();
    type(area, 'cc @an');
    await pickPerson('Ann');
    // The blank after the name deleted and "2" typed in its place.
    type(area, 'cc @Ann');
    type(area, 'cc @Ann2');
    type(area, 'cc @Ann2 and @Annabel!');
    fireEvent.keyDown(area, { key: 'Enter' });
    expect(onSend).toHaveBeenCalledWith('cc @[1:Ann]2 and @Annabel!');
  });

  it('Enter while the picker is open picks the highlighted member, Escape only closes it', async () => {
    const { area, onSend } = renderComposer();
    type(area, '@an');
    await screen.findByRole('option', { name: /^Ann$/ });
    fireEvent.keyDown(area, { key: 'ArrowDown' });
    fireEvent.keyDown(area, { key: 'Enter' });
    await waitFor(() => expect(area.value).toBe('@Anna '));
    expect(onSend).not.toHaveBeenCalled();
    type(area, '@Anna @a');
    await screen.findByRole('option', { name: /^Ann$/ });
    fireEvent.keyDown(area, { key: 'Escape' });
    expect(screen.queryByRole('listbox')).toBeNull();
    expect(area.value).toBe('@Anna @a');
  });
});

describe('keys while the picker is open', () => {
  /** A search that has not answered yet. */
  const stillSearching = () => new Promise<Paginated<Mentionable>>(() => {});
  const STATES = {
    'its first search still runs': stillSearching,
    'its search found nobody': source,
  };
  const KEYS = ['Enter', 'Tab', 'Escape', 'ArrowDown', 'ArrowUp'] as const;
  // Enter and Tab wait for a search that still runs, with the picker open: its answer is
  // what they take. With its answer in, nobody found, they close it like Escape.
  const closes = (key: string, state: keyof typeof STATES) =>
    key === 'Escape' || ((key === 'Enter' || key === 'Tab') && state === 'its search found nobody');

  it.each(Object.keys(STATES).flatMap((state) => KEYS.map((key) => [key, state] as [string, keyof typeof STATES])))(
    '%s while %s belongs to the picker',
    async (key, state) => {
      const asked = vi.fn(STATES[state]);
      const onEscape = vi.fn();
      const { area, onSend } = renderComposer({ mentionSource: asked, onEscape });
      type(area, 'see you @zz');
      await waitFor(() => expect(asked).toHaveBeenCalledWith('zz'));
      // An answer of nobody shows no panel at all; until then it says it is searching.
      if (state === 'its search found nobody') await waitFor(() => expect(document.querySelector('.ui-mention-picker')).toBeNull());
      await act(async () => {});
      expect(screen.queryByRole('option')).toBeNull();
      expect(area.getAttribute('aria-expanded')).toBe('true');

      await act(async () => {
        expect(fireEvent.keyDown(area, { key })).toBe(false); // consumed
      });
      fireEvent.keyUp(area, { key });
      expect(onSend).not.toHaveBeenCalled();
      expect(onEscape).not.toHaveBeenCalled();
      expect(area.value).toBe('see you @zz');
      expect(area.getAttribute('aria-expanded')).toBe(closes(key, state) ? null : 'true');
      if (!closes(key, state)) return;

      // Closed for this mention: the next Enter sends it as it stands.
      await act(async () => fireEvent.keyDown(area, { key: 'Enter' }));
      expect(onSend).toHaveBeenCalledWith('see you @zz');
    },
  );

  it('the text area points at the list and its active row only while rows show', async () => {
    const { area } = renderComposer();
    type(area, '@zz');
    expect(area.getAttribute('aria-expanded')).toBe('true');
    expect(area.getAttribute('aria-controls')).toBeNull();
    expect(area.getAttribute('aria-activedescendant')).toBeNull();

    type(area, '@an');
    await screen.findByRole('option', { name: /^Ann$/ });
    fireEvent.keyDown(area, { key: 'ArrowDown' });
    expect(document.getElementById(area.getAttribute('aria-controls')!)?.getAttribute('role')).toBe('listbox');
    const row = document.getElementById(area.getAttribute('aria-activedescendant')!);
    expect(row?.getAttribute('aria-selected')).toBe('true');
    expect(row?.textContent).toMatch(/Anna$/);

    type(area, '@ann zz');
    await waitFor(() => expect(screen.queryByRole('option')).toBeNull());
    expect(area.getAttribute('aria-controls')).toBeNull();
    expect(area.getAttribute('aria-activedescendant')).toBeNull();
  });

  it.each([
    ['at the end', 'hi @an', 6, 'hi @Ann x'],
    ['mid-text', 'hi @an see you there', 6, 'hi @Ann x see you there'],
  ])('a name picked %s stays picked: typing on after it opens nothing, and Enter sends', async (_name, value, caret, typed) => {
    const { area, onSend } = renderComposer();
    type(area, value, caret);
    await screen.findByRole('option', { name: /^Ann$/ });
    await act(async () => fireEvent.keyDown(area, { key: 'Enter' }));
    fireEvent.keyUp(area, { key: 'Enter' }); // released before the caret is placed
    await nextFrame();
    type(area, typed, 'hi @Ann x'.length);
    expect(area.getAttribute('aria-expanded')).toBeNull();
    await act(async () => fireEvent.keyDown(area, { key: 'Enter' }));
    expect(onSend).toHaveBeenCalledWith(typed.replace('@Ann', '@[1:Ann]'));
  });

  it('a key typed before the next frame after a pick stays where it was typed', async () => {
    const { area } = renderComposer();
    type(area, 'hi @an see you', 6);
    await screen.findByRole('option', { name: /^Ann$/ });
    await act(async () => fireEvent.keyDown(area, { key: 'Enter' }));
    expect(area.selectionStart).toBe('hi @Ann '.length);
    type(area, 'hi @Ann a see you', 'hi @Ann a'.length);
    await nextFrame();
    expect([area.value, area.selectionStart]).toEqual(['hi @Ann a see you', 'hi @Ann a'.length]);
  });
});

describe('sending', () => {
  it('sends once while a send runs, keeps what was typed meanwhile', async () => {
    let finish!: () => void;
    const onSend = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    const { area } = renderComposer({ onSend, draftKey: 'group-1' });
    type(area, '  first  ');
    fireEvent.keyDown(area, { key: 'Enter' });
    fireEvent.keyDown(area, { key: 'Enter' });
    fireEvent.click(screen.getByRole('button', { name: 'Send' }));
    expect(onSend).toHaveBeenCalledTimes(1);
    expect(onSend).toHaveBeenCalledWith('first');
    type(area, 'second');
    await act(async () => finish());
    expect(area.value).toBe('second');
    expect(getDraft('group-1')?.text).toBe('second');
  });

  it('a successful send clears the text and removes the draft', async () => {
    const { area, onSend } = renderComposer({ draftKey: 'group-1' });
    type(area, 'hello');
    expect(getDraft('group-1')?.text).toBe('hello');
    await act(async () => fireEvent.keyDown(area, { key: 'Enter' }));
    expect(onSend).toHaveBeenCalledWith('hello');
    expect(area.value).toBe('');
    expect(getDraft('group-1')).toBeNull();
  });

  it('a rejected send keeps the text and the draft', async () => {
    const onSend = vi.fn().mockRejectedValue(new Error('paused'));
    const { area } = renderComposer({ onSend, draftKey: 'group-1' });
    type(area, 'keep me');
    await act(async () => fireEvent.keyDown(area, { key: 'Enter' }));
    expect(onSend).toHaveBeenCalledTimes(1);
    expect(area.value).toBe('keep me');
    expect(getDraft('group-1')?.text).toBe('keep me');
  });

  it.each([
    ['only blanks', '   ', {}],
    ['Shift+Enter', 'text', { shiftKey: true }],
    ['an input method composing', 'text', { isComposing: true }],
    ['an input method composing (key code)', 'text', { keyCode: 229 }],
  ])('Enter sends nothing with %s', (_name, value, init) => {
    const { area, onSend } = renderComposer();
    type(area, value);
    fireEvent.keyDown(area, { key: 'Enter', ...init });
    expect(onSend).not.toHaveBeenCalled();
  });

  it('the draft is read once, and edits start from their own text', () => {
    setDraft('group-2', { text: 'from before @Ann', mentions: [{ id: 1, name: 'Ann' }], category: null });
    const { area, onSend, rerender } = renderComposer({ draftKey: 'group-2' });
    expect(area.value).toBe('from before @Ann');
    rerender(<Composer onSend={onSend} draftKey="group-3" />);
    expect(area.value).toBe('from before @Ann');
    fireEvent.keyDown(area, { key: 'Enter' });
    expect(onSend).toHaveBeenCalledWith('from before @[1:Ann]');
  });
});

describe('files', () => {
  function pasteFiles(area: HTMLTextAreaElement, files: File[]) {
    return fireEvent.paste(area, { clipboardData: { files, getData: () => '' } });
  }

  it('a pasted picture goes out with the typed caption and clears the text', async () => {
    const onFiles = vi.fn().mockReturnValue(true);
    const { area } = renderComposer({ onFiles });
    type(area, 'caption');
    const shot = new File(['x'], 'shot.png', { type: 'image/png' });
    await act(async () => {
      expect(pasteFiles(area, [shot, new File(['y'], 'notes.txt', { type: 'text/plain' })])).toBe(false);
    });
    expect(onFiles).toHaveBeenCalledWith([shot], 'caption');
    expect(area.value).toBe('');
  });

  it('an answer of false keeps the text; pasting only text is left to the browser', async () => {
    const onFiles = vi.fn().mockResolvedValue(false);
    const { area } = renderComposer({ onFiles });
    type(area, 'caption');
    await act(async () => pasteFiles(area, [new File(['x'], 'a.mp4', { type: 'video/mp4' })]));
    expect(area.value).toBe('caption');
    expect(pasteFiles(area, [])).toBe(true);
    expect(onFiles).toHaveBeenCalledTimes(1);
  });
});

describe('the voice button', () => {
  it('shows while the text is blank, disabled with the reason as its tooltip', async () => {
    const { area } = renderComposer({ onVoice: vi.fn() });
    const voice = screen.getByRole('button', { name: 'Record voice note' });
    await waitFor(() => expect(voice.getAttribute('title')).toBe('No microphone here.'));
    expect((voice as HTMLButtonElement).disabled).toBe(true);
    type(area, 'hi');
    expect(screen.queryByRole('button', { name: 'Record voice note' })).toBeNull();
    expect(screen.getByRole('button', { name: 'Send' })).toBeTruthy();
  });
});

// The composer asks the open mention picker for its highlighted member through
// a window event, so neither needs a reference to the other.
import type { Mentionable } from './schemas';

export const MENTION_PICK_EVENT = 'tv:mention-pick';

export interface MentionPickDetail {
  resolve: (member: Mentionable | null) => void;
}

/** The highlighted member of the mounted picker, or null when there is none. */
export function pickHighlightedMention(): Promise<Mentionable | null> {
  let answer: Mentionable | null = null;
  let answered = false;
  const detail: MentionPickDetail = {
    resolve(member) {
      if (answered) return; // the first answer wins
      answered = true;
      answer = member;
    },
  };
  // Dispatching runs every listener before it returns.
  window.dispatchEvent(new CustomEvent<MentionPickDetail>(MENTION_PICK_EVENT, { detail }));
  return Promise.resolve(answer);
}

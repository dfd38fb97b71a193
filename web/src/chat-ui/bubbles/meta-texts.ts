// The texts of a message's time stamp, formatted once per message record: a
// window shift mounts a hundred rows at a time, and a row that leaves and comes
// back shows the same record again.
import { formatDateTime, formatTime } from '../../foundation/format';
import type { Message } from '../../foundation/schemas';

export interface MetaTexts {
  /** The time of day, as shown. */
  time: string;
  /** The date and time, for the stamp's title. */
  title: string;
  /** The title of the edited mark, or null when the mark is not shown. */
  editedTitle: string | null;
  /** Everything the stamp shows, in one line. */
  text: string;
}

const formatted = new WeakMap<Message, MetaTexts>();

export function metaTexts(m: Message): MetaTexts {
  let texts = formatted.get(m);
  if (texts === undefined) {
    const edited = !!m.edited_at && !m.is_deleted;
    const time = formatTime(m.created_at);
    texts = {
      time,
      title: formatDateTime(m.created_at),
      editedTitle: edited ? `Edited ${formatDateTime(m.edited_at)}` : null,
      text: edited ? `Edited · ${time}` : time,
    };
    formatted.set(m, texts);
  }
  return texts;
}

// The tooltip of a reaction chip: who reacted, as far as their names are known.
import { reactionLabel } from '../../chat/message-text';
import type { Reaction } from '../../foundation/schemas';

export function reactionTitle(
  reaction: Reaction,
  myId: number | null,
  nameOf: (userId: number) => string | null | undefined,
): string {
  const names = reaction.user_ids.map((id) => nameOf(id)).filter((name): name is string => !!name);
  if (names.length === 0) return reactionLabel(reaction, myId);
  const missing = reaction.count - names.length;
  return missing > 0 ? `${names.join(', ')} and ${missing} more` : names.join(', ');
}

// The reaction picker's emoji. Each category is written as one text and split
// into grapheme clusters, so sequences with joiners or variation selectors
// (the face exhaling, a heart with its emoji selector) stay one entry.

export const QUICK_REACTIONS: readonly string[] = ['👍', '❤️', '😂', '😮', '😢', '🙏'];

const segmenter = new Intl.Segmenter(undefined, { granularity: 'grapheme' });

/** The grapheme clusters of a text, without those that are only white space. */
export function splitGraphemes(text: string): string[] {
  const clusters: string[] = [];
  for (const { segment } of segmenter.segment(text)) {
    if (segment.trim() !== '') clusters.push(segment);
  }
  return clusters;
}

export interface EmojiCategory {
  name: string;
  emoji: readonly string[];
}

const SMILEYS =
  '😀😃😄😁😆😅🤣😂🙂🙃😉😊😇🥰😍🤩😘😗☺️😚😙🥲😋😛😜🤪😝🤑🤗🤭🤫🤔🤐🤨😐😑😶😏😒🙄😬😮‍💨🤥😌😔😪' +
  '🤤😴😷🤒🤕🤢🤮🤧🥵🥶🥴😵🤯🤠🥳🥸😎🤓🧐😕😟🙁☹️😮😯😲😳🥺😦😧😨😰😥😢😭😱😖😣😞😓😩😫🥱😤😡😠🤬😈👻🤖';
const GESTURES = '👍👎👏🙌👐🤲🤝🙏✍️💪👋🤚🖐️✋🖖👌🤌🤏✌️🤞🤟🤘🤙👈👉👆👇☝️✊👊🤛🤜👀🤳💅🦾🫶';
const HEARTS = '❤️🧡💛💚💙💜🖤🤍🤎💔❣️💕💞💓💗💖💘💝💟❤️‍🔥❤️‍🩹💌💋😻💑💏🌹💐';
const CELEBRATION = '🎉🎊🎈🎂🎁🏆🥇🥂🍾🍻🎆🎇✨🎀🥈🥉🏅🎖️🍰🧁🎶🌟🎯';
const WORK = '✅☑️✔️❌❗❓⚠️📌📍📅📆🗓️⏰⏳⌛📎📝✏️📋📁📂📊📈📉💼💻🖥️⌨️📞📧📨💡🔍🔒🚀';

export const EMOJI_CATEGORIES: readonly EmojiCategory[] = [
  { name: 'Smileys', emoji: splitGraphemes(SMILEYS) },
  { name: 'Gestures', emoji: splitGraphemes(GESTURES) },
  { name: 'Hearts', emoji: splitGraphemes(HEARTS) },
  { name: 'Celebration', emoji: splitGraphemes(CELEBRATION) },
  { name: 'Work', emoji: splitGraphemes(WORK) },
];

import { describe, expect, it } from 'vitest';
import { EMOJI_CATEGORIES, QUICK_REACTIONS, splitGraphemes } from './emoji';

describe('the picker emoji', () => {
  it('has five categories of the stated sizes, 219 in all, each entry one grapheme', () => {
    expect(EMOJI_CATEGORIES.map((c) => [c.name, c.emoji.length])).toEqual([
      ['Smileys', 96],
      ['Gestures', 37],
      ['Hearts', 28],
      ['Celebration', 23],
      ['Work', 35],
    ]);
    const all = EMOJI_CATEGORIES.flatMap((c) => c.emoji);
    expect(all).toHaveLength(219);
    expect(new Set(all).size).toBe(219);
    const segmenter = new Intl.Segmenter(undefined, { granularity: 'grapheme' });
    for (const emoji of [...all, ...QUICK_REACTIONS]) {
      expect([...segmenter.segment(emoji)], emoji).toHaveLength(1);
      expect(emoji).toMatch(/\p{Extended_Pictographic}/u);
    }
  });

  it('starts each category with its first ten', () => {
    expect(EMOJI_CATEGORIES.map((c) => c.emoji.slice(0, 10).join(' '))).toEqual([
      '😀 😃 😄 😁 😆 😅 🤣 😂 🙂 🙃',
      '👍 👎 👏 🙌 👐 🤲 🤝 🙏 ✍️ 💪',
      '❤️ 🧡 💛 💚 💙 💜 🖤 🤍 🤎 💔',
      '🎉 🎊 🎈 🎂 🎁 🏆 🥇 🥂 🍾 🍻',
      '✅ ☑️ ✔️ ❌ ❗ ❓ ⚠️ 📌 📍 📅',
    ]);
  });

  it('splitGraphemes keeps joined sequences whole and drops blanks', () => {
    expect(splitGraphemes(' 😮‍💨 ❤️\n👍🏽 ')).toEqual(['😮‍💨', '❤️', '👍🏽']);
  });
});

export { ReactionPicker, type ReactionPickerProps } from './ReactionPicker';
export { EMOJI_CATEGORIES, QUICK_REACTIONS, splitGraphemes, type EmojiCategory } from './emoji';
export { placeReactionPicker, type AnchorRect } from './placement';

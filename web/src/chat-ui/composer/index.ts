export { Composer, type ComposerProps } from './Composer';
export { VoiceRecorderPanel, LEVEL_BAR_COUNT } from './VoiceRecorderPanel';
export { VoiceNoteBubble } from './VoiceNoteBubble';
export { WaveformSlider } from './WaveformSlider';
export { MicIcon, PlayPauseIcon } from './voice-icons';

// The checks a picked video or picture passes before it is uploaded.
export { CHAT_MEDIA_ACCEPT, isImageFile, isSupportedVideo, MAX_VIDEO_BYTES, VIDEO_EXTENSIONS, VIDEO_MIME_TYPES } from './file-types';
export { probeVideo, UNPLAYABLE_VIDEO, type VideoProbe } from './probe';
export { imageUploadSize } from './image-size';
export { AAC_OBJECT_TYPES, checkVideoCodecs, codecVerdict, mp4Tracks, readMoovBox, VideoFormatError, type Mp4Track } from './codecs';
export {
  esdsObjectType,
  findChildBox,
  findEsdsBox,
  readBoxes,
  readDescriptorLength,
  readFourcc,
  type Mp4Box,
} from './mp4-boxes';

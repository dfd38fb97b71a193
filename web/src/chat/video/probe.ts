// A video's length, size and poster frame, measured in a detached video
// element before anything is uploaded.

export interface VideoProbe {
  /** Whole milliseconds; 0 when the duration is not finite. */
  durationMs: number;
  width: number;
  height: number;
  /** A JPEG of one frame, or null when no drawing surface was available. */
  poster: Blob | null;
}

export const PROBE_TIMEOUT_MS = 20_000;
export const POSTER_MAX_EDGE = 1280;
export const POSTER_QUALITY = 0.82;
const POSTER_AT_S = 0.5;
export const UNPLAYABLE_VIDEO = "This video can't be played here. Send an MP4 or MOV (H.264).";

function encodeJpeg(canvas: HTMLCanvasElement): Promise<Blob | null> {
  return new Promise((resolve) => {
    try {
      canvas.toBlob(resolve, 'image/jpeg', POSTER_QUALITY);
    } catch {
      resolve(null);
    }
  });
}

async function drawPoster(video: HTMLVideoElement, width: number, height: number): Promise<Blob | null> {
  const scale = Math.min(1, POSTER_MAX_EDGE / Math.max(width, height));
  const canvas = document.createElement('canvas');
  canvas.width = Math.round(width * scale);
  canvas.height = Math.round(height * scale);
  const context = canvas.getContext('2d');
  if (!context) return null;
  context.drawImage(video, 0, 0, canvas.width, canvas.height);
  return encodeJpeg(canvas);
}

export function probeVideo(file: Blob, timeoutMs: number = PROBE_TIMEOUT_MS): Promise<VideoProbe> {
  return new Promise((resolve, reject) => {
    const url = URL.createObjectURL(file);
    const video = document.createElement('video');
    video.muted = true;
    video.playsInline = true;
    video.preload = 'auto';
    let done = false;
    const finish = (outcome: () => void) => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      video.onerror = video.onloadedmetadata = video.onseeked = null;
      // Lets the element drop its hold on the file before the address goes.
      video.removeAttribute('src');
      video.load();
      URL.revokeObjectURL(url);
      outcome();
    };
    const fail = () => finish(() => reject(new Error(UNPLAYABLE_VIDEO)));
    const timer = setTimeout(fail, timeoutMs);
    video.onerror = fail;
    video.onloadedmetadata = () => {
      if (!video.videoWidth || !video.videoHeight) {
        fail();
        return;
      }
      const duration = Number.isFinite(video.duration) ? video.duration : 0;
      video.currentTime = Math.min(POSTER_AT_S, duration / 2);
    };
    video.onseeked = () => {
      const width = video.videoWidth;
      const height = video.videoHeight;
      const durationMs = Number.isFinite(video.duration) ? Math.round(video.duration * 1000) : 0;
      drawPoster(video, width, height).then(
        (poster) => finish(() => resolve({ durationMs, width, height, poster })),
        () => finish(() => resolve({ durationMs, width, height, poster: null })),
      );
    };
    video.src = url;
  });
}

import { afterEach, describe, expect, it, vi } from 'vitest';
import { isImageFile, isSupportedVideo } from './file-types';
import { imageUploadSize } from './image-size';
import { probeVideo } from './probe';

describe('which files are videos the chat can send', () => {
  it.each([
    { name: 'clip.mp4', type: 'video/mp4', video: true },
    { name: 'clip.mov', type: 'video/quicktime', video: true },
    { name: 'clip.MOV', type: '', video: true },
    { name: 'clip.m4v', type: '', video: true },
    { name: 'clip.mp4', type: 'video/x-unknown', video: true },
    { name: 'clip', type: 'video/mp4', video: true },
    { name: 'clip.avi', type: 'video/x-msvideo', video: false },
    { name: 'clip.webm', type: 'video/webm', video: false },
    { name: 'clip', type: '', video: false },
    { name: 'notes.mp4', type: 'application/pdf', video: false },
    { name: 'photo.mov', type: 'image/jpeg', video: false },
  ])('$name typed "$type": $video', ({ name, type, video }) => {
    expect(isSupportedVideo(new File([], name, { type }))).toBe(video);
  });

  it('counts any image type as a picture', () => {
    expect([isImageFile({ type: 'image/heic' }), isImageFile({ type: 'video/mp4' }), isImageFile({ type: '' })]).toEqual([
      true,
      false,
      false,
    ]);
  });
});

describe('imageUploadSize', () => {
  it.each([
    { type: 'image/jpeg', width: 4000, height: 3000, size: { width: 2868, height: 2151 } },
    { type: 'image/png', width: 3000, height: 3000, size: { width: 2868, height: 2868 } },
    { type: 'image/jpeg', width: 2868, height: 100, size: { width: 2868, height: 100 } },
    { type: 'image/gif', width: 4000, height: 3000, size: { width: 4000, height: 3000 } },
  ])('$type of $width x $height', async ({ type, width, height, size }) => {
    const close = vi.fn();
    vi.stubGlobal('createImageBitmap', vi.fn(async () => ({ width, height, close })));
    expect(await imageUploadSize(new File([], 'p', { type }))).toEqual(size);
    expect(close).toHaveBeenCalled();
  });

  it('is null for a picture that cannot be decoded', async () => {
    vi.stubGlobal('createImageBitmap', vi.fn(async () => Promise.reject(new DOMException('bad', 'InvalidStateError'))));
    expect(await imageUploadSize(new File(['nope'], 'p.jpg', { type: 'image/jpeg' }))).toBeNull();
  });
});

describe('probeVideo', () => {
  afterEach(() => vi.useRealTimers());

  it('fails after the time-out when the metadata never loads, and lets the file go', async () => {
    vi.useFakeTimers();
    const revoke = vi.fn();
    vi.stubGlobal('URL', Object.assign(URL, { createObjectURL: () => 'blob:probe', revokeObjectURL: revoke }));
    const probe = probeVideo(new File(['x'], 'clip.mp4', { type: 'video/mp4' }));
    const outcome = probe.then(
      () => 'resolved',
      (error: Error) => error.message,
    );
    await vi.advanceTimersByTimeAsync(19_999);
    expect(revoke).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(await outcome).toBe("This video can't be played here. Send an MP4 or MOV (H.264).");
    expect(revoke).toHaveBeenCalledWith('blob:probe');
  });
});

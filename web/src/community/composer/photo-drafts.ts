// The photos of a post being written: each uploads as soon as it is added and
// writes its result back to itself, found by its preview address, so a photo
// removed meanwhile is not brought back by its upload.
import { useCallback, useEffect, useRef, useState } from 'react';
import { errorMessage } from '../../foundation/api-error';
import { uploadFile } from '../../foundation/uploads';

export const POST_PHOTO_LIMIT = 10;

/** Where the photos of a post being written wait, per account, until it is posted or signed out. */
export function postPhotosKey(email: string): string {
  return 'post-photos:' + email.toLowerCase();
}

export interface PhotoDraft {
  file: File;
  /** The uploaded object's path, once its upload succeeded. */
  path?: string;
  /** The local preview address. */
  url: string;
  /** The upload's error text, when it failed. */
  error?: string;
}

export const isUploading = (photo: PhotoDraft) => !photo.path && !photo.error;

export function imagesOnly(files: Iterable<File>): File[] {
  return [...files].filter((file) => file.type.startsWith('image/'));
}

/** The note shown when more pictures are given than a post has room for. */
export function roomMessage(room: number, limit = POST_PHOTO_LIMIT): string {
  if (room <= 0) return `A post holds ${limit} photos.`;
  return `Only ${room} more ${room === 1 ? 'photo fits' : 'photos fit'} — a post holds ${limit}.`;
}

export function usePhotoDrafts() {
  const [photos, setPhotos] = useState<PhotoDraft[]>([]);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const patch = useCallback((url: string, change: Partial<PhotoDraft>) => {
    if (!mounted.current) return;
    setPhotos((list) => (list.some((photo) => photo.url === url) ? list.map((photo) => (photo.url === url ? { ...photo, ...change } : photo)) : list));
  }, []);

  const upload = useCallback(
    (photo: PhotoDraft) => {
      uploadFile(photo.file).then(
        (path) => patch(photo.url, { path, error: undefined }),
        (error: unknown) => patch(photo.url, { error: errorMessage(error, 'Upload failed') }),
      );
    },
    [patch],
  );

  /** Adds the files as photos (with a known path, none is uploaded again) and uploads those without one. */
  const add = useCallback(
    (entries: { file: File; path?: string }[]) => {
      const added = entries.map((entry): PhotoDraft => ({ file: entry.file, path: entry.path, url: URL.createObjectURL(entry.file) }));
      setPhotos((list) => [...list, ...added]);
      for (const photo of added) if (!photo.path) upload(photo);
    },
    [upload],
  );

  const retry = useCallback(
    (photo: PhotoDraft) => {
      if (!photo.error) return;
      patch(photo.url, { error: undefined });
      upload(photo);
    },
    [patch, upload],
  );

  const remove = useCallback((url: string) => {
    URL.revokeObjectURL(url);
    setPhotos((list) => list.filter((photo) => photo.url !== url));
  }, []);

  const clear = useCallback(() => {
    setPhotos((list) => {
      for (const photo of list) URL.revokeObjectURL(photo.url);
      return [];
    });
  }, []);

  return { photos, add, retry, remove, clear };
}

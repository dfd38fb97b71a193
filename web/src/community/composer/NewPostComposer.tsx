// "New post": stays mounted while closed, so what the member wrote (text,
// topic, mentions and photos) lives on across closing, leaving the page and a
// restart, until it is posted or discarded.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useNavigate } from '@tanstack/react-router';
import { useEffect, useRef, useState } from 'react';
import { errorMessage } from '../../foundation/api-error';
import { getDraft, setDraft } from '../../foundation/drafts';
import { kvStore } from '../../foundation/kv-store';
import { encodeMentions, mentionsInText } from '../../foundation/mentions';
import { allFeedsKey, categoriesKey } from '../../foundation/post-keys';
import { useSession } from '../../foundation/session';
import { toast } from '../../foundation/toast';
import { Button } from '../../foundation/ui/Button';
import { Modal } from '../../foundation/ui/Modal';
import { CATEGORIES_STALE_MS, requestFeedRefresh } from '../post-queries';
import { createPost, fetchCategories } from '../posts-api';
import { CategorySelect, ComposerFooter, FooterEnd, PhotoGrid } from './composer-parts';
import { useDialogFileDrop } from './dialog-file-drop';
import { imagesOnly, isUploading, POST_PHOTO_LIMIT, postPhotosKey, roomMessage, usePhotoDrafts } from './photo-drafts';
import { PostTextField, type PostBody } from './PostTextField';
import '../community.css';
import './composer.css';

export const NEW_POST_DRAFT = 'new-post';
const RESET_DELAY_MS = 200;

interface StoredPhoto {
  file: File;
  path?: string;
}

function readStoredPhotos(value: unknown): StoredPhoto[] {
  if (!Array.isArray(value)) return [];
  return value.filter(
    (entry): entry is StoredPhoto =>
      typeof entry === 'object' && entry !== null && entry.file instanceof Blob && (entry.path === undefined || typeof entry.path === 'string'),
  );
}

export interface NewPostComposerProps {
  open: boolean;
  onClose: () => void;
}

export function NewPostComposer({ open, onClose }: NewPostComposerProps) {
  const client = useQueryClient();
  const navigate = useNavigate();
  const { email } = useSession();
  // The draft is read once, when the composer mounts.
  const [initial] = useState(() => getDraft(NEW_POST_DRAFT));
  const [body, setBody] = useState<PostBody>(() => ({ text: initial?.text ?? '', mentions: initial?.mentions ?? [] }));
  const { text, mentions } = body;
  const [category, setCategory] = useState<number | null>(initial?.category ?? null);
  const { photos, add, retry, remove, clear } = usePhotoDrafts();
  // The account whose stored photos have been read; until then no photo is taken or written.
  const [loadedFor, setLoadedFor] = useState<string | null>(null);
  const loaded = email !== null && loadedFor === email;
  const [sending, setSending] = useState(false);
  const [sendError, setSendError] = useState<string | null>(null);
  const bodyRef = useRef<HTMLDivElement>(null);
  const resets = useRef(0);
  const categories = useQuery({ queryKey: categoriesKey(), queryFn: fetchCategories, staleTime: CATEGORIES_STALE_MS, enabled: open });

  // The stored photos of this account; a reset meanwhile makes the read count for nothing.
  useEffect(() => {
    if (!email) return;
    const reset = resets.current;
    let cancelled = false;
    void kvStore.get(postPhotosKey(email)).then((value) => {
      if (cancelled || reset !== resets.current) return;
      clear();
      add(readStoredPhotos(value).slice(0, POST_PHOTO_LIMIT));
      setLoadedFor(email);
    });
    return () => {
      cancelled = true;
    };
  }, [email, add, clear]);

  // Never written before it was read, so a stored list is not overwritten by an empty one.
  useEffect(() => {
    if (!loaded || !email) return;
    const key = postPhotosKey(email);
    if (photos.length === 0) void kvStore.del(key);
    else void kvStore.set(key, photos.map(({ file, path }) => (path ? { file, path } : { file })));
  }, [photos, loaded, email]);

  useEffect(() => {
    setDraft(NEW_POST_DRAFT, { text, mentions: mentionsInText(text, mentions), category });
  }, [text, mentions, category]);

  const addFiles = (files: Iterable<File>) => {
    const images = imagesOnly(files);
    if (images.length === 0 || sending) return;
    if (!loaded) {
      toast.info('Still loading your saved photos — add these again in a moment.');
      return;
    }
    const room = POST_PHOTO_LIMIT - photos.length;
    if (images.length > room) toast.info(roomMessage(room));
    if (room > 0) add(images.slice(0, room).map((file) => ({ file })));
  };

  const dragging = useDialogFileDrop(bodyRef, open, addFiles);

  const reset = () => {
    resets.current += 1;
    setLoadedFor(email);
    if (email) void kvStore.del(postPhotosKey(email));
    setBody({ text: '', mentions: [] });
    setCategory(null);
    clear();
    setSendError(null);
    setDraft(NEW_POST_DRAFT, null);
  };

  const uploaded = photos.filter((photo) => photo.path);
  const canSend =
    loaded &&
    (text.trim() !== '' || uploaded.length > 0) &&
    !photos.some((photo) => isUploading(photo) || photo.error) &&
    !sending;

  const send = async () => {
    if (!canSend) return;
    setSending(true);
    setSendError(null);
    try {
      const answer = await createPost({
        content: encodeMentions(text, mentions).trim(),
        post_category_id: category,
        images: photos.map((photo) => photo.path!),
      });
      requestFeedRefresh();
      void client.invalidateQueries({ queryKey: allFeedsKey() });
      onClose();
      setTimeout(reset, RESET_DELAY_MS);
      const id = (answer as { id?: unknown } | null)?.id;
      const postId = typeof id === 'number' || typeof id === 'string' ? String(id) : null;
      toast.success(
        'Posted',
        postId ? { action: { label: 'View', onClick: () => void navigate({ to: '/post/$postId', params: { postId } }) } } : {},
      );
    } catch (error) {
      setSendError(errorMessage(error));
    } finally {
      setSending(false);
    }
  };

  const discard = () => {
    onClose();
    setTimeout(reset, RESET_DELAY_MS);
  };

  const hasContent = text.trim() !== '' || photos.length > 0;
  return (
    <Modal open={open} onClose={onClose} title="New post" width="max-w-xl" className="post-composer">
      <div ref={bodyRef} className="post-composer-body">
        <PostTextField
          body={body}
          onChange={setBody}
          onSubmit={() => void send()}
          onPasteImages={addFiles}
          readOnly={sending}
          placeholder="Share something with the community… use @ to mention someone"
        />
        <PhotoGrid photos={photos} disabled={sending} removeLabel="Remove image" onRetry={retry} onRemove={remove} />
      </div>
      <ComposerFooter
        addLabel={loaded ? ' Add photos ' : 'Loading photos…'}
        count={photos.length}
        addDisabled={!loaded || photos.length >= POST_PHOTO_LIMIT || sending}
        onFiles={addFiles}
      >
        <CategorySelect categories={categories.data} value={category} disabled={sending} noneChoosable onChange={setCategory} />
        <FooterEnd error={sendError}>
          {hasContent ? (
            <>
              <Button variant="ghost" onClick={discard}>
                Discard
              </Button>
              <Button variant="ghost" onClick={onClose}>
                Save for later
              </Button>
            </>
          ) : (
            <Button variant="ghost" onClick={onClose}>
              Cancel
            </Button>
          )}
          <Button title="Post (⌘/Ctrl+Enter)" loading={sending} disabled={!canSend} onClick={() => void send()}>
            Post
          </Button>
        </FooterEnd>
      </ComposerFooter>
      {dragging && <div className="post-drop-overlay">Drop photos to add</div>}
    </Modal>
  );
}

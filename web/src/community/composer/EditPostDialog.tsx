// "Edit post": a fresh form for each opening, sending only what changed.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { errorMessage } from '../../foundation/api-error';
import { decodeMentions, encodeMentions } from '../../foundation/mentions';
import { categoriesKey, postKey } from '../../foundation/post-keys';
import type { Post } from '../../foundation/schemas';
import { toast } from '../../foundation/toast';
import { Button } from '../../foundation/ui/Button';
import { Modal } from '../../foundation/ui/Modal';
import { updatePostInCaches } from '../post-caches';
import { sortedImages } from '../post-images';
import { CATEGORIES_STALE_MS } from '../post-queries';
import { fetchCategories, updatePost, type PostUpdate } from '../posts-api';
import { CategorySelect, ComposerFooter, FooterEnd, PhotoGrid, RemoveTileButton } from './composer-parts';
import { imagesOnly, isUploading, POST_PHOTO_LIMIT, usePhotoDrafts } from './photo-drafts';
import { PostTextField } from './PostTextField';
import '../community.css';
import './composer.css';

export interface EditPostDialogProps {
  post: Post;
  open: boolean;
  onClose: () => void;
}

export function EditPostDialog({ post, open, onClose }: EditPostDialogProps) {
  return (
    <Modal open={open} onClose={onClose} title="Edit post" width="max-w-xl" className="post-composer">
      {open && <EditPostForm key={post.id} post={post} onClose={onClose} />}
    </Modal>
  );
}

/** The post's category as the service may send it: the category record, else its id. */
export function postCategoryId(post: Post): number | null {
  return post.category?.id ?? post.post_category_id ?? null;
}

/** What the edit changes, or null when nothing did. */
export function postChanges(
  post: Post,
  content: string,
  category: number | null,
  removedImages: readonly number[],
  newPaths: readonly string[],
): PostUpdate | null {
  const update: PostUpdate = {};
  if (content !== (post.content ?? '').trim()) update.content = content;
  if (category !== postCategoryId(post)) update.post_category_id = category;
  if (removedImages.length > 0) update.removed_images = [...removedImages];
  if (newPaths.length > 0) update.images = [...newPaths];
  return Object.keys(update).length > 0 ? update : null;
}

export function EditPostForm({ post, onClose }: { post: Post; onClose: () => void }) {
  const client = useQueryClient();
  const [body, setBody] = useState(() => decodeMentions(post.content));
  const [category, setCategory] = useState<number | null>(() => postCategoryId(post));
  const [removed, setRemoved] = useState<number[]>([]);
  const { photos, add, retry, remove } = usePhotoDrafts();
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const categories = useQuery({ queryKey: categoriesKey(), queryFn: fetchCategories, staleTime: CATEGORIES_STALE_MS });

  const kept = sortedImages(post.images).filter((image) => image.id === undefined || !removed.includes(image.id));
  const imageCount = kept.length + photos.length;
  const content = encodeMentions(body.text, body.mentions).trim();
  const changes = postChanges(
    post,
    content,
    category,
    removed,
    photos.flatMap((photo) => (photo.path ? [photo.path] : [])),
  );
  const canSave =
    changes !== null && (content !== '' || imageCount > 0) && !photos.some((photo) => isUploading(photo) || photo.error) && !saving;

  const addFiles = (files: Iterable<File>) => {
    const images = imagesOnly(files);
    if (images.length === 0 || saving) return;
    const room = POST_PHOTO_LIMIT - imageCount;
    if (images.length > room) toast.info(`A post holds ${POST_PHOTO_LIMIT} photos.`);
    if (room > 0) add(images.slice(0, room).map((file) => ({ file })));
  };

  const save = async () => {
    if (!canSave || !changes) return;
    setSaving(true);
    setError(null);
    try {
      const answer = await updatePost(post.id, changes);
      updatePostInCaches(client, post.id, (cached) => ({ ...cached, ...answer }));
      void client.invalidateQueries({ queryKey: postKey(post.id) });
      for (const photo of photos) URL.revokeObjectURL(photo.url);
      toast.success('Post updated');
      onClose();
    } catch (failure) {
      setError(errorMessage(failure));
      setSaving(false);
    }
  };

  return (
    <>
      <div className="post-composer-body">
        <PostTextField body={body} onChange={setBody} onSubmit={() => void save()} onPasteImages={addFiles} readOnly={saving} />
        <PhotoGrid photos={photos} disabled={saving} removeLabel="Remove photo" onRetry={retry} onRemove={remove}>
          {kept.map((image, index) => (
            <div key={image.id ?? `kept-${index}`} className="post-photo-tile">
              <img src={image.image_path_url} alt="" />
              {image.id !== undefined && (
                <RemoveTileButton
                  label="Remove photo"
                  disabled={saving}
                  onClick={() => setRemoved((list) => [...list, image.id!])}
                />
              )}
            </div>
          ))}
        </PhotoGrid>
      </div>
      <ComposerFooter addLabel=" Add photos " count={imageCount} addDisabled={imageCount >= POST_PHOTO_LIMIT || saving} onFiles={addFiles}>
        <CategorySelect categories={categories.data} value={category} disabled={saving} noneChoosable={false} onChange={setCategory} />
        <FooterEnd error={error}>
          <Button variant="ghost" onClick={onClose}>
            Cancel
          </Button>
          <Button title="Save (⌘/Ctrl+Enter)" loading={saving} disabled={!canSave} onClick={() => void save()}>
            Save
          </Button>
        </FooterEnd>
      </ComposerFooter>
    </>
  );
}

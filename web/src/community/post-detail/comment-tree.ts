// The comments of a post as threads of one level, and the edits the page makes
// to the cached comment pages.
import type { InfiniteData } from '@tanstack/react-query';
import type { Comment, Paginated } from '../../foundation/schemas';

export type CommentPages = InfiniteData<Paginated<Comment>, unknown>;

/**
 * Top-level comments in page order, each id once. A comment whose parent is
 * loaded moves under it (so a reply that arrived on an earlier page than its
 * parent is not shown twice); one whose parent is not loaded stands on its own.
 */
export function buildCommentTree(data: CommentPages | undefined): Comment[] {
  const byId = new Map<number, Comment>();
  for (const page of data?.pages ?? []) {
    for (const comment of page.data) {
      if (!byId.has(comment.id)) byId.set(comment.id, { ...comment, children: [...comment.children] });
    }
  }
  const roots: Comment[] = [];
  for (const comment of byId.values()) {
    const parent = comment.parent_id != null ? byId.get(comment.parent_id) : undefined;
    if (parent && parent !== comment) {
      if (!parent.children.some((child) => child.id === comment.id)) parent.children.push(comment);
    } else {
      roots.push(comment);
    }
  }
  return roots;
}

function mapComments(data: CommentPages | undefined, map: (list: Comment[]) => Comment[]): CommentPages | undefined {
  if (!data) return data;
  const deep = (list: Comment[]): Comment[] => map(list).map((comment) => ({ ...comment, children: deep(comment.children) }));
  return { ...data, pages: data.pages.map((page) => ({ ...page, data: deep(page.data) })) };
}

export function replaceComment(data: CommentPages | undefined, edited: Comment): CommentPages | undefined {
  return mapComments(data, (list) =>
    list.map((comment) =>
      comment.id === edited.id
        ? { ...comment, content: edited.content, edited_at: edited.edited_at, is_edited: edited.is_edited }
        : comment,
    ),
  );
}

/** Removes the comment at every level and lowers its parent's reply count, never below 0. */
export function removeComment(data: CommentPages | undefined, deleted: Comment): CommentPages | undefined {
  const parentId = deleted.parent_id;
  return mapComments(data, (list) =>
    list
      .filter((comment) => comment.id !== deleted.id)
      .map((comment) =>
        comment.id === parentId
          ? { ...comment, replies_count: Math.max(0, (comment.replies_count ?? comment.children.length) - 1) }
          : comment,
      ),
  );
}

/** How far the post's comment count drops when this comment goes. */
export function commentsRemovedBy(comment: Comment): number {
  return comment.parent_id != null ? 1 : 1 + comment.children.length;
}

export function deleteConfirmText(comment: Comment): { title: string; body: string } {
  const title = comment.parent_id != null ? 'Delete this reply?' : 'Delete this comment?';
  const children = comment.parent_id != null ? 0 : comment.children.length;
  if (children === 0) return { title, body: "This can't be undone." };
  const goes = children === 1 ? 'reply goes' : `${children} replies go`;
  return { title, body: `Its ${goes} with it. This can't be undone.` };
}

export function replyCount(comment: Comment): number {
  return Math.max(comment.replies_count ?? 0, comment.children.length);
}

export function firstNameOf(name: string | null | undefined, fallback: string): string {
  return (name ?? '').trim().split(/\s+/)[0] || fallback;
}

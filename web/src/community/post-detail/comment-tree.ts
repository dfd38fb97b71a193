// The comments of a post as threads of one level, and the edits the page makes
// to the cached comment pages.
import type { InfiniteData } from '@tanstack/react-query';
import type { Comment, Paginated } from '../../foundation/schemas';

export type CommentPages = InfiniteData<Paginated<Comment>, unknown>;

/** Every reply under a comment, at any depth, in reading order and each once. */
function flatReplies(comment: Comment): Comment[] {
  const replies: Comment[] = [];
  const visit = (list: readonly Comment[]) => {
    for (const child of list) {
      replies.push({ ...child, children: [] });
      visit(child.children);
    }
  };
  visit(comment.children);
  return replies;
}

/**
 * Top-level comments in page order, each id once, with their replies. Only two
 * levels are shown: a reply to a reply joins the thread of its top-level
 * comment, and a comment whose parent is loaded moves under it (so a reply that
 * arrived on a page before its parent is not shown twice); one whose parent is
 * not loaded stands on its own.
 */
export function buildCommentTree(data: CommentPages | undefined): Comment[] {
  const byId = new Map<number, Comment>();
  for (const page of data?.pages ?? []) {
    for (const comment of page.data) {
      if (!byId.has(comment.id)) byId.set(comment.id, { ...comment, children: flatReplies(comment) });
    }
  }
  const rootOf = new Map<number, Comment>();
  for (const comment of byId.values()) {
    rootOf.set(comment.id, comment);
    for (const child of comment.children) rootOf.set(child.id, comment);
  }
  const roots: Comment[] = [];
  for (const comment of byId.values()) {
    const root = comment.parent_id != null ? rootOf.get(comment.parent_id) : undefined;
    if (root && root !== comment) {
      if (!root.children.some((child) => child.id === comment.id)) root.children.push({ ...comment, children: [] });
      for (const reply of comment.children) {
        if (!root.children.some((child) => child.id === reply.id)) root.children.push(reply);
      }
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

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

/** Every comment in the cached pages, at any level. */
function allComments(data: CommentPages | undefined): Comment[] {
  const found: Comment[] = [];
  const visit = (list: readonly Comment[]) => {
    for (const comment of list) {
      found.push(comment);
      visit(comment.children);
    }
  };
  for (const page of data?.pages ?? []) visit(page.data);
  return found;
}

/**
 * The replies that go with a comment when it is deleted: those under it at any
 * depth, found by their parents (wherever the pages hold them) and by nesting.
 */
export function repliesUnder(data: CommentPages | undefined, id: number): Set<number> {
  const childrenOf = new Map<number, Set<number>>();
  const link = (parent: number, child: number) => childrenOf.set(parent, (childrenOf.get(parent) ?? new Set()).add(child));
  for (const comment of allComments(data)) {
    if (comment.parent_id != null) link(comment.parent_id, comment.id);
    for (const child of comment.children) link(comment.id, child.id);
  }
  const under = new Set<number>();
  const walk = (parent: number) => {
    for (const child of childrenOf.get(parent) ?? []) {
      if (child === id || under.has(child)) continue;
      under.add(child);
      walk(child);
    }
  };
  walk(id);
  return under;
}

/**
 * Removes the comment and the replies under it at every level, and lowers its
 * parent's reply count by one, never below 0. Answers the pages and the ids of
 * the comments that went.
 */
export function removeComment(data: CommentPages | undefined, deleted: Comment): { data: CommentPages | undefined; gone: Set<number> } {
  const gone = repliesUnder(data, deleted.id).add(deleted.id);
  const parentId = deleted.parent_id;
  const pages = mapComments(data, (list) =>
    list
      .filter((comment) => !gone.has(comment.id))
      .map((comment) =>
        comment.id === parentId
          ? { ...comment, replies_count: Math.max(0, (comment.replies_count ?? comment.children.length) - 1) }
          : comment,
      ),
  );
  return { data: pages, gone };
}

/** The confirmation of a deletion; `replies`: how many replies go with the comment. */
export function deleteConfirmText(comment: Comment, replies: number): { title: string; body: string } {
  const title = comment.parent_id != null ? 'Delete this reply?' : 'Delete this comment?';
  if (replies === 0) return { title, body: "This can't be undone." };
  const goes = replies === 1 ? 'reply goes' : `${replies} replies go`;
  return { title, body: `Its ${goes} with it. This can't be undone.` };
}

export function replyCount(comment: Comment): number {
  return Math.max(comment.replies_count ?? 0, comment.children.length);
}

export function firstNameOf(name: string | null | undefined, fallback: string): string {
  return (name ?? '').trim().split(/\s+/)[0] || fallback;
}

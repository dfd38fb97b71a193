// Every address of the web UI: the pages, the guards that send a visitor
// elsewhere, and what each page may read from its search parameters.
import {
  createBrowserHistory,
  createRootRoute,
  createRoute,
  createRouter,
  redirect,
  type RouterHistory,
} from '@tanstack/react-router';
import type { ReactNode } from 'react';
import { NotificationsPage } from '../chat/notifications/NotificationsPage';
import { ChatLayout } from '../chat-ui/layout/ChatLayout';
import { HomePage } from '../community/home/HomePage';
import { PostDetailPage } from '../community/post-detail/PostDetailPage';
import { SavedPostsPage } from '../community/post-detail/SavedPostsPage';
import { PartnersPage } from '../community/partners/PartnersPage';
import { sessionStore } from '../foundation/session';
import { AuthedShell } from './frame/AuthedShell';
import { AboutPage } from './settings/AboutPage';
import { BlockedMembersPage } from './settings/BlockedMembersPage';
import { DisplaySettingsPage } from './settings/DisplaySettingsPage';
import { HelpPage } from './settings/HelpPage';
import { MembershipPage } from './settings/MembershipPage';
import { NotFoundPage } from './settings/NotFoundPage';
import { NotificationSettingsPage } from './settings/NotificationSettingsPage';
import { ProfileSettingsPage } from './settings/ProfileSettingsPage';
import { SettingsLayout } from './settings/SettingsLayout';
import { markNotificationReadFromLink } from './notification-link';
import { RootLayout } from './root';
import {
  isNonZero,
  nonEmptyText,
  nonZeroNumber,
  nonZeroNumberFromTextOrNumber,
  numberParam,
  parseSearch,
  safeRedirect,
  stringifySearch,
  textParam,
} from './search';
import { SignInLinkGate } from './sign-in-link-gate';
import { LoginPage } from './sign-in/LoginPage';
import { MagicLinkConsumePage } from './sign-in/MagicLinkConsumePage';
import { WelcomePage } from './sign-in/WelcomePage';

type RawSearch = Record<string, unknown>;

// Every validator names all of its keys, an invalid value as undefined: the
// router lays a route's result over the raw parameters, and a key left out
// would let the raw value through.

export const rootRoute = createRootRoute({
  component: RootLayout,
  notFoundComponent: NotFoundPage,
});

const loginRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: '/login',
  validateSearch: (search: RawSearch): { redirect?: string } => ({ redirect: safeRedirect(search.redirect) }),
  beforeLoad: ({ search }) => {
    if (sessionStore.token()) throw redirect({ href: search.redirect ?? '/home' });
  },
  component: LoginPage,
});

export const magicLinkConsumeRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: '/magic-link/consume',
  validateSearch: (search: RawSearch): { code?: string; email?: string; redirect?: string } => ({
    code: textParam(search.code),
    email: textParam(search.email),
    redirect: safeRedirect(search.redirect),
  }),
  component: function MagicLinkConsumeRoute() {
    const { code } = magicLinkConsumeRoute.useSearch();
    return (
      <SignInLinkGate hasCode={code !== undefined}>
        <MagicLinkConsumePage />
      </SignInLinkGate>
    );
  },
});

// The window opens on the page's own file name: it is the start of the app, not an address of its own.
const startPageRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: '/index.html',
  beforeLoad: () => {
    throw redirect({ to: '/', replace: true });
  },
});

const authedRoute = createRoute({
  getParentRoute: () => rootRoute,
  id: 'authed',
  beforeLoad: ({ location }) => {
    if (!sessionStore.token()) throw redirect({ to: '/login', search: { redirect: location.href } });
  },
  component: AuthedShell,
});

const indexRoute = createRoute({
  getParentRoute: () => authedRoute,
  path: '/',
  beforeLoad: () => {
    throw redirect({ to: '/home' });
  },
});

const welcomeRoute = createRoute({ getParentRoute: () => authedRoute, path: '/welcome', component: WelcomePage });
const homeRoute = createRoute({ getParentRoute: () => authedRoute, path: '/home', component: HomePage });
const savedRoute = createRoute({ getParentRoute: () => authedRoute, path: '/saved', component: SavedPostsPage });

const postDetailRoute = createRoute({
  getParentRoute: () => authedRoute,
  path: '/post/$postId',
  validateSearch: (search: RawSearch): { comment?: number; parent?: number } => ({
    comment: nonZeroNumberFromTextOrNumber(search.comment),
    parent: nonZeroNumberFromTextOrNumber(search.parent),
  }),
  remountDeps: ({ params }) => params.postId,
  component: PostDetailPage,
});

const postLinkRoute = createRoute({
  getParentRoute: () => authedRoute,
  path: '/post',
  validateSearch: (
    search: RawSearch,
  ): {
    post_id?: number;
    post_comment_id?: number;
    comment_id?: number;
    parent_id?: number;
    notification_id?: string;
  } => ({
    post_id: numberParam(search.post_id),
    post_comment_id: nonZeroNumber(search.post_comment_id),
    comment_id: nonZeroNumber(search.comment_id),
    parent_id: nonZeroNumber(search.parent_id),
    notification_id: textParam(search.notification_id),
  }),
  beforeLoad: ({ search, preload }) => {
    markNotificationReadFromLink({ search, preload });
    if (!isNonZero(search.post_id)) throw redirect({ to: '/home' });
    throw redirect({
      to: '/post/$postId',
      params: { postId: String(search.post_id) },
      search: { comment: search.post_comment_id ?? search.comment_id, parent: search.parent_id },
    });
  },
});

const chatRoute = createRoute({
  getParentRoute: () => authedRoute,
  path: '/chat',
  validateSearch: (search: RawSearch): { chat_id?: number; message_id?: number; notification_id?: string } => ({
    chat_id: numberParam(search.chat_id),
    message_id: nonZeroNumber(search.message_id),
    notification_id: textParam(search.notification_id),
  }),
  beforeLoad: ({ search, preload }) => {
    markNotificationReadFromLink({ search, preload });
    if (isNonZero(search.chat_id)) {
      throw redirect({
        to: '/chat/$groupId',
        params: { groupId: String(search.chat_id) },
        search: { message: search.message_id },
      });
    }
  },
  // The layout shows the list and the conversation itself; its child routes only name the addresses.
  component: ChatLayout,
});

const chatIndexRoute = createRoute({ getParentRoute: () => chatRoute, path: '/', component: () => null });

const chatGroupRoute = createRoute({
  getParentRoute: () => chatRoute,
  path: '$groupId',
  validateSearch: (search: RawSearch): { message?: number } => ({ message: nonZeroNumber(search.message) }),
  component: () => null,
});

const eventLinkRoute = createRoute({
  getParentRoute: () => authedRoute,
  path: '/event',
  validateSearch: (search: RawSearch): { notification_id?: string } => ({
    notification_id: textParam(search.notification_id),
  }),
  beforeLoad: ({ search, preload }) => {
    markNotificationReadFromLink({ search, preload });
    throw redirect({ to: '/home' });
  },
});

const partnersRoute = createRoute({
  getParentRoute: () => authedRoute,
  path: '/partners',
  validateSearch: (search: RawSearch): { id?: number; q?: string } => ({
    id: numberParam(search.id),
    q: nonEmptyText(search.q),
  }),
  component: PartnersPage,
});

const notificationsRoute = createRoute({
  getParentRoute: () => authedRoute,
  path: '/notifications',
  component: NotificationsPage,
});

const settingsRoute = createRoute({ getParentRoute: () => authedRoute, path: '/settings', component: SettingsLayout });

function settingsPage<const Path extends string>(path: Path, component: () => ReactNode) {
  return createRoute({ getParentRoute: () => settingsRoute, path, component });
}

export const routeTree = rootRoute.addChildren([
  loginRoute,
  magicLinkConsumeRoute,
  startPageRoute,
  authedRoute.addChildren([
    indexRoute,
    welcomeRoute,
    homeRoute,
    savedRoute,
    postDetailRoute,
    postLinkRoute,
    chatRoute.addChildren([chatIndexRoute, chatGroupRoute]),
    eventLinkRoute,
    partnersRoute,
    notificationsRoute,
    settingsRoute.addChildren([
      settingsPage('/', ProfileSettingsPage),
      settingsPage('notifications', NotificationSettingsPage),
      settingsPage('blocked', BlockedMembersPage),
      settingsPage('display', DisplaySettingsPage),
      settingsPage('emberline', MembershipPage),
      settingsPage('help', HelpPage),
      settingsPage('about', AboutPage),
    ]),
  ]),
]);

/** A router over the route table; the page has one (`appRouter`), tests make their own with a memory history. */
export function createAppRouter(history: RouterHistory = createBrowserHistory()) {
  return createRouter({
    routeTree,
    history,
    parseSearch,
    stringifySearch,
    defaultPreload: 'intent',
    scrollRestoration: true,
  });
}

export const appRouter = createAppRouter();

declare module '@tanstack/react-router' {
  interface Register {
    router: typeof appRouter;
  }
}

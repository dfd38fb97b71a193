import { QueryClientProvider } from '@tanstack/react-query';
import {
  createMemoryHistory,
  createRootRoute,
  createRoute,
  createRouter,
  Link,
  RouterProvider,
} from '@tanstack/react-router';
import { act, fireEvent, render, screen } from '@testing-library/react';
import { StrictMode, type ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useMe } from '../../foundation/me';
import { queryClient } from '../../foundation/query-client';
import type { User } from '../../foundation/schemas';
import { sessionStore } from '../../foundation/session';
import { installDialogMethods } from '../../foundation/testing/dialog';
import { safeRedirect, textParam } from '../search';
import { LoginPage } from './LoginPage';
import { MagicLinkConsumePage } from './MagicLinkConsumePage';
import { NOT_A_PICTURE, ProfileForm } from './ProfileForm';

installDialogMethods();

interface Sent {
  method: string;
  path: string;
  body: Record<string, unknown> | null;
}

const USER: User = {
  id: 7,
  name: 'Bea Member',
  email: 'bea@example.com',
  profile_image: null,
  profile_image_url: null,
  mobile_number: null,
  job_title: 'Chief of Staff',
  company: 'Moorfield',
  location: null,
  bio: null,
  accept_terms_and_privacy: true,
  profile_complete: true,
  notify_push_enabled: true,
  notify_email_updates: true,
  notify_sms_alerts: false,
  notify_mentions_replies: true,
  notify_messages: true,
  notify_promotions: false,
  membership_crown: null,
  has_valid_subscription: false,
  has_emberline: false,
};

let sent: Sent[];
let answer: (request: Sent) => { status: number; body: unknown };

function reply(status: number, body: unknown) {
  return { status, body };
}

beforeEach(() => {
  sent = [];
  answer = () => reply(200, { success: true, data: null });
  vi.stubGlobal(
    'fetch',
    vi.fn(async (input: RequestInfo | URL, init: RequestInit = {}) => {
      const url = new URL(String(input));
      const request: Sent = {
        method: init.method ?? 'GET',
        path: url.pathname.replace(/^\//, ''),
        body: typeof init.body === 'string' ? (JSON.parse(init.body) as Record<string, unknown>) : null,
      };
      sent.push(request);
      const { status, body } = answer(request);
      return new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });
    }),
  );
});

afterEach(() => {
  queryClient.clear();
  sessionStore.clear();
});

/** The pages under the addresses they read, with a landing page and a page to leave to. */
function mount(path: string, page: { path: string; component: () => ReactNode }, strict = false) {
  const rootRoute = createRootRoute();
  const consume = createRoute({
    getParentRoute: () => rootRoute,
    path: '/magic-link/consume',
    validateSearch: (search: Record<string, unknown>) => ({
      code: textParam(search.code),
      email: textParam(search.email),
      redirect: safeRedirect(search.redirect),
    }),
    component: page.path === '/magic-link/consume' ? page.component : () => null,
  });
  const login = createRoute({
    getParentRoute: () => rootRoute,
    path: '/login',
    validateSearch: (search: Record<string, unknown>) => ({ redirect: safeRedirect(search.redirect) }),
    component: page.path === '/login' ? page.component : () => <p>the sign-in page</p>,
  });
  const settings = createRoute({
    getParentRoute: () => rootRoute,
    path: '/settings',
    component: page.path === '/settings' ? page.component : () => null,
  });
  const other = (p: string) => createRoute({ getParentRoute: () => rootRoute, path: p, component: () => <p>{`at ${p}`}</p> });
  const router = createRouter({
    routeTree: rootRoute.addChildren([consume, login, settings, other('/home'), other('/chat/$groupId'), other('/saved')]),
    history: createMemoryHistory({ initialEntries: [path] }),
  });
  const tree = (
    <QueryClientProvider client={queryClient}>
      <RouterProvider router={router} />
    </QueryClientProvider>
  );
  render(strict ? <StrictMode>{tree}</StrictMode> : tree);
  return router;
}

const swapAnswer = (request: Sent) =>
  request.path === 'api/auth/swap-code-for-token'
    ? reply(200, { success: true, data: { token: 'tok', user: { ...USER, email: String(request.body?.email) } } })
    : reply(200, { success: true, data: null });

describe('LoginPage', () => {
  async function sendLinkTo(email: string) {
    const field = await screen.findByRole('textbox', { name: 'Email address' });
    fireEvent.change(field, { target: { value: email } });
    fireEvent.click(screen.getByRole('button', { name: 'Send magic link' }));
    return screen.findByRole('heading', { name: 'Check your inbox' });
  }

  function paste(text: string) {
    fireEvent.change(screen.getByRole('textbox', { name: 'Or paste the link or code here' }), { target: { value: text } });
    fireEvent.click(screen.getByRole('button', { name: 'Sign in' }));
  }

  it('keeps sending disabled until the address passes, then signs in with the pasted link and goes on', async () => {
    answer = swapAnswer;
    const router = mount('/login?redirect=%2Fchat%2F4', { path: '/login', component: LoginPage });
    const field = await screen.findByRole('textbox', { name: 'Email address' });
    fireEvent.change(field, { target: { value: 'ann@example.c' } });
    expect(screen.getByRole('button', { name: 'Send magic link' })).toHaveProperty('disabled', true);
    await sendLinkTo('ann@example.com');
    expect(sent).toEqual([{ method: 'POST', path: 'api/auth/send-magic-link', body: { email: 'ann@example.com' } }]);

    paste('  brindlemoor://magic-link/consume?code=QX7KM2PA&email=bea%40example.com ');
    await vi.waitFor(() => expect(router.state.location.pathname).toBe('/chat/4'));
    expect(sent[1]).toEqual({
      method: 'POST',
      path: 'api/auth/swap-code-for-token',
      body: { email: 'bea@example.com', code: 'QX7KM2PA' },
    });
    expect(sessionStore.get()).toEqual({ token: 'tok', email: 'bea@example.com' });
    expect(router.history.length).toBe(1);
  });

  it("a wrong code shows the service's message, stores nothing and lets the member paste again", async () => {
    answer = (request) =>
      request.path === 'api/auth/swap-code-for-token'
        ? reply(401, { success: false, message: 'This sign-in code is not valid. Check it or request a new link.' })
        : reply(200, { success: true, data: null });
    mount('/login', { path: '/login', component: LoginPage });
    await sendLinkTo('ann@example.com');
    paste('WRONG123');
    expect(await screen.findByText('This sign-in code is not valid. Check it or request a new link.')).toBeTruthy();
    expect(sent[1]?.body).toEqual({ email: 'ann@example.com', code: 'WRONG123' });
    expect(sessionStore.get()).toEqual({ token: null, email: null });
    expect(localStorage.getItem('tv.token')).toBeNull();
    expect(screen.getByRole('button', { name: 'Sign in' })).toHaveProperty('disabled', false);

    fireEvent.click(screen.getByRole('button', { name: 'Use a different email' }));
    expect(await screen.findByRole('textbox', { name: 'Email address' })).toHaveProperty('value', 'ann@example.com');
  });
});

describe('MagicLinkConsumePage', () => {
  it('swaps the code once although the page mounts twice, then replaces the entry with the redirect', async () => {
    answer = swapAnswer;
    const router = mount(
      '/magic-link/consume?code=QX7KM2PA&email=bea%40example.com&redirect=%2Fchat%2F9',
      { path: '/magic-link/consume', component: MagicLinkConsumePage },
      true,
    );
    await vi.waitFor(() => expect(router.state.location.pathname).toBe('/chat/9'));
    expect(sent.filter((request) => request.path === 'api/auth/swap-code-for-token')).toHaveLength(1);
    expect(router.history.length).toBe(1);
  });

  it('takes a code of digits alone as its text', async () => {
    answer = swapAnswer;
    const router = mount('/magic-link/consume?code=12345678&email=bea%40example.com', {
      path: '/magic-link/consume',
      component: MagicLinkConsumePage,
    });
    await vi.waitFor(() => expect(router.state.location.pathname).toBe('/home'));
    expect(sent[0]?.body).toEqual({ email: 'bea@example.com', code: '12345678' });
  });

  it('without a code says the link is invalid and calls nothing', async () => {
    mount('/magic-link/consume?email=bea%40example.com', { path: '/magic-link/consume', component: MagicLinkConsumePage });
    expect(await screen.findByRole('heading', { name: 'Invalid link' })).toBeTruthy();
    expect(screen.getByRole('link', { name: 'Back to sign in' }).getAttribute('href')).toBe('/login');
    expect(sent).toEqual([]);
  });

  it('a failed swap offers a new link and does not try again', async () => {
    answer = () => reply(401, { success: false, message: 'This sign-in code has expired. Request a new link.' });
    mount('/magic-link/consume?code=OLD', { path: '/magic-link/consume', component: MagicLinkConsumePage });
    expect(await screen.findByRole('heading', { name: "Couldn't sign you in" })).toBeTruthy();
    expect(screen.getByText('This sign-in code has expired. Request a new link.')).toBeTruthy();
    expect(sent).toHaveLength(1);
  });
});

describe('ProfileForm', () => {
  // As the settings show it: the member's record from the cache, replaced by each save's answer.
  function EditPage({ onSaved }: { onSaved?: () => void }) {
    const { data } = useMe();
    if (!data) return null;
    return (
      <>
        <ProfileForm user={data.user} mode="edit" onSaved={onSaved} />
        <Link to="/saved">Leave</Link>
      </>
    );
  }

  const field = (name: string | RegExp) => screen.getByRole('textbox', { name });

  beforeEach(() => {
    sessionStore.signIn('tok', USER.email);
    queryClient.setQueryData(['me'], { user: USER, unread_count: 0 });
  });

  it('saving an unchanged profile sends nothing and only reports it saved', async () => {
    const onSaved = vi.fn();
    mount('/settings', { path: '/settings', component: () => <EditPage onSaved={onSaved} /> });
    fireEvent.click(await screen.findByRole('button', { name: 'Save changes' }));
    expect(onSaved).toHaveBeenCalledTimes(1);
    expect(sent).toEqual([]);
    expect(screen.getByText('Saved')).toBeTruthy();
  });

  it('blanks around a value hold a navigation away but are not sent', async () => {
    const onSaved = vi.fn();
    const router = mount('/settings', { path: '/settings', component: () => <EditPage onSaved={onSaved} /> });
    fireEvent.change(await screen.findByRole('textbox', { name: 'Company' }), { target: { value: ' Moorfield ' } });

    fireEvent.click(screen.getByRole('link', { name: 'Leave' }));
    expect(await screen.findByRole('dialog', { name: 'Discard your changes?' })).toBeTruthy();
    expect(router.state.location.pathname).toBe('/settings');
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    await act(async () => {});
    expect(router.state.location.pathname).toBe('/settings');

    fireEvent.click(screen.getByRole('button', { name: 'Save changes' }));
    expect(onSaved).toHaveBeenCalledTimes(1);
    expect(sent).toEqual([]);

    fireEvent.change(field('Company'), { target: { value: 'Moorfield Ltd' } });
    fireEvent.click(screen.getByRole('link', { name: 'Leave' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Discard' }));
    await vi.waitFor(() => expect(router.state.location.pathname).toBe('/saved'));
  });

  it('sends only the changed fields, trimmed; the terms flag only in set-up', async () => {
    answer = (request) => reply(200, { success: true, data: { user: { ...USER, ...request.body }, unread_count: 0 } });
    mount('/settings', { path: '/settings', component: () => <EditPage /> });
    fireEvent.change(await screen.findByRole('textbox', { name: 'Location' }), { target: { value: '  Leeds ' } });
    fireEvent.change(field('Job title'), { target: { value: 'Chief of Staff ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save changes' }));
    await vi.waitFor(() => expect(sent).toHaveLength(1));
    expect(sent[0]).toEqual({ method: 'PATCH', path: 'api/users', body: { location: 'Leeds' } });
    expect(await screen.findByText('Saved')).toBeTruthy();
    // What was saved is no longer an unsaved change.
    fireEvent.click(screen.getByRole('link', { name: 'Leave' }));
    expect(await screen.findByText('at /saved')).toBeTruthy();
  });

  it('takes the first picture of the files chosen or dropped, and refuses files that hold none with one message', async () => {
    vi.stubGlobal('createImageBitmap', undefined);
    URL.createObjectURL = vi.fn(() => 'blob:preview');
    URL.revokeObjectURL = vi.fn();
    mount('/settings', { path: '/settings', component: () => <EditPage /> });
    const photoButton = await screen.findByRole('button', { name: 'Change profile photo' });
    const input = document.querySelector<HTMLInputElement>('input[type="file"]')!;
    const row = photoButton.parentElement!;
    const pdf = new File(['%PDF-1.4'], 'cv.pdf', { type: 'application/pdf' });
    const png = new File(['png'], 'me.png', { type: 'image/png' });
    const choose = (files: File[]) => fireEvent.change(input, { target: { files } });
    const drop = (files: File[]) => fireEvent.drop(row, { dataTransfer: { types: ['Files'], files } });

    for (const refuse of [choose, drop]) {
      refuse([pdf]);
      expect(screen.getByText(NOT_A_PICTURE)).toBeTruthy();
      expect(sent).toEqual([]);
    }
    choose([pdf, png]);
    expect(screen.queryByText(NOT_A_PICTURE)).toBeNull();
    await vi.waitFor(() => expect(sent.map((request) => request.path)).toContain('api/generate-presigned-url'));
    expect(sent.find((request) => request.path === 'api/generate-presigned-url')?.body?.file_name).toMatch(/\.png$/);
  });

  it('in set-up the button waits for the name, the job title and the terms', async () => {
    answer = (request) => reply(200, { success: true, data: { user: { ...USER, ...request.body }, unread_count: 0 } });
    const newcomer: User = { ...USER, name: null, job_title: null, company: null, accept_terms_and_privacy: false, profile_complete: false };
    const onSaved = vi.fn();
    mount('/settings', { path: '/settings', component: () => <ProfileForm user={newcomer} mode="setup" onSaved={onSaved} /> });
    const button = await screen.findByRole('button', { name: 'Continue' });
    fireEvent.change(field('Full name'), { target: { value: 'Cal Newcomer' } });
    expect(button).toHaveProperty('disabled', true);
    fireEvent.change(field(/^Job title/), { target: { value: 'Office Manager' } });
    expect(button).toHaveProperty('disabled', true);
    fireEvent.click(screen.getByRole('button', { name: 'Terms of Use' }));
    expect(screen.getByRole('checkbox')).toHaveProperty('checked', false);
    fireEvent.click(screen.getByRole('checkbox'));
    expect(button).toHaveProperty('disabled', false);
    fireEvent.click(button);
    await vi.waitFor(() => expect(onSaved).toHaveBeenCalledTimes(1));
    expect(sent).toEqual([
      {
        method: 'PATCH',
        path: 'api/users',
        body: { name: 'Cal Newcomer', job_title: 'Office Manager', accept_terms_and_privacy: 1 },
      },
    ]);
  });
});

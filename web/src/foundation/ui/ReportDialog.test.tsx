import { act, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { installDialogMethods } from '../testing/dialog';
import { ReportDialog, type ReportTarget } from './ReportDialog';

beforeAll(installDialogMethods);

interface Sent {
  body: unknown;
  answer: (status: number, body?: unknown) => void;
}

/** The service's report call, answered when the test says so. */
function stubService() {
  const sent: Sent[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(
      (_url: string, init?: RequestInit) =>
        new Promise<Response>((resolve) => {
          sent.push({
            body: JSON.parse(String(init?.body)),
            answer: (status, body = { success: status < 300, data: null }) =>
              resolve(new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } })),
          });
        }),
    ),
  );
  return sent;
}

function Page({ first }: { first: ReportTarget }) {
  const [target, setTarget] = useState<ReportTarget | null>(first);
  return (
    <>
      <button type="button" onClick={() => setTarget({ content_type: 'user', content_id: 9, label: 'Bea' })}>
        report Bea
      </button>
      <ReportDialog target={target} onClose={() => setTarget(null)} />
    </>
  );
}

const POST: ReportTarget = { content_type: 'post', content_id: 3, label: 'post' };
const submit = () => screen.getByRole<HTMLButtonElement>('button', { name: /Submit report/ });
const settle = () => act(async () => {});

describe('ReportDialog', () => {
  it('"other" needs details that are not blank; "spam" without details sends no description', async () => {
    const sent = stubService();
    render(<Page first={POST} />);
    expect(screen.getByRole('dialog', { name: 'Report post' })).toBeTruthy();
    expect(submit().disabled).toBe(true);

    fireEvent.click(screen.getByRole('button', { name: 'Other' }));
    const details = screen.getByRole<HTMLTextAreaElement>('textbox', { name: 'Details' });
    expect(details.placeholder).toBe("Tell us what's wrong (required)");
    fireEvent.change(details, { target: { value: '   \n ' } });
    expect(submit().disabled).toBe(true);
    fireEvent.click(submit());
    expect(sent).toEqual([]);

    fireEvent.click(screen.getByRole('button', { name: 'Spam' }));
    expect(details.placeholder).toBe('Add details (optional)');
    fireEvent.click(submit());
    expect(sent.map((call) => call.body)).toEqual([{ content_type: 'post', content_id: 3, reason: 'spam' }]);
    sent[0]!.answer(200);
    await settle();
    expect(screen.getByText('Thanks for letting us know')).toBeTruthy();
  });

  it('a failed send keeps the choice and shows the service message; a second send may succeed', async () => {
    const sent = stubService();
    render(<Page first={POST} />);
    fireEvent.click(screen.getByRole('button', { name: 'Other' }));
    fireEvent.change(screen.getByRole('textbox', { name: 'Details' }), { target: { value: '  Rude  ' } });
    fireEvent.click(submit());
    expect(sent[0]?.body).toEqual({ content_type: 'post', content_id: 3, reason: 'other', description: 'Rude' });
    sent[0]!.answer(422, { message: 'Invalid', errors: { content_id: ['The reported content does not exist.'] } });
    await settle();
    expect(screen.getByText('The reported content does not exist.')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Other' }).getAttribute('aria-pressed')).toBe('true');
    fireEvent.click(submit());
    sent[1]!.answer(201);
    await settle();
    expect(screen.getByText('Our moderators will take a look.')).toBeTruthy();
  });

  it('a report that answers after its dialog was closed and reset does not thank the next report', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      const sent = stubService();
      render(<Page first={POST} />);
      fireEvent.click(screen.getByRole('button', { name: 'Spam' }));
      fireEvent.click(submit());
      fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
      act(() => vi.advanceTimersByTime(200));
      fireEvent.click(screen.getByRole('button', { name: 'report Bea', hidden: true }));
      expect(screen.getByRole('dialog', { name: 'Report Bea' })).toBeTruthy();

      sent[0]!.answer(200);
      await settle();
      expect(screen.queryByText('Thanks for letting us know')).toBeNull();
      expect(screen.getByRole('button', { name: 'Spam' }).getAttribute('aria-pressed')).toBe('false');
      expect(submit().disabled).toBe(true);
    } finally {
      vi.useRealTimers();
    }
  });
});

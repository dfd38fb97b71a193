import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { Faq } from '../../foundation/schemas';

const faqs = vi.hoisted(() => ({ list: [] as Faq[] }));
vi.mock('../../foundation/help-api', async (original) => ({
  ...(await original<typeof import('../../foundation/help-api')>()),
  fetchFaqs: async () => faqs.list,
}));

import { HelpPage } from './HelpPage';

function show() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <QueryClientProvider client={client}>
      <HelpPage />
    </QueryClientProvider>,
  );
}

describe('help page', () => {
  it('shows the questions in order, one answer open at a time, cleaned', async () => {
    faqs.list = [
      { id: 1, order: 2, question: 'Second', answer: '<p>two</p>' },
      { id: 2, question: 'First', answer: '<p onclick="steal()">one<script>steal()</script></p>' },
    ];
    show();
    const questions = await screen.findAllByRole('button', { expanded: false });
    expect(questions.map((button) => button.textContent)).toEqual(['First⌄', 'Second⌄']);
    fireEvent.click(screen.getByRole('button', { name: /First/ }));
    const answer = screen.getByText('one');
    expect(answer.outerHTML).toBe('<p>one</p>');
    fireEvent.click(screen.getByRole('button', { name: /Second/ }));
    expect(screen.queryByText('one')).toBeNull();
    expect(screen.getByText('two')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: /Second/ }));
    expect(screen.queryByText('two')).toBeNull();
  });

  it('an empty list says so', async () => {
    faqs.list = [];
    show();
    await screen.findByText('No FAQs yet.');
  });
});

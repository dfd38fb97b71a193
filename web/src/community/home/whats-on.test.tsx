import { screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { ApiError } from '../../foundation/api-error';
import { renderInApp } from '../testing/render';
import { WhatsOnSection } from './WhatsOnSection';

const fetchExperiences = vi.hoisted(() => vi.fn());
vi.mock('../../foundation/api-client', () => ({ api: { get: fetchExperiences } }));

describe("what's on", () => {
  it('renders nothing when the service has no events', async () => {
    fetchExperiences.mockResolvedValueOnce({ data: [], current_page: 1, last_page: 1 });
    const { container } = await renderInApp(<WhatsOnSection layout="rail" />);
    await waitFor(() => expect(fetchExperiences).toHaveBeenCalled());
    await waitFor(() => expect(container.querySelector('.whats-on')).toBeNull());
  });

  it('says it could not load, with a retry, when the load fails', async () => {
    fetchExperiences.mockRejectedValue(new ApiError('down', 500));
    await renderInApp(<WhatsOnSection layout="strip" />);
    await screen.findByText(/Couldn't load what's on\./, undefined, { timeout: 10_000 });
    expect(screen.getByRole('button', { name: 'Try again' })).toBeTruthy();
  });
});

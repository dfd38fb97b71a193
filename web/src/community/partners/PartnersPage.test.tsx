import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Paginated, Partner } from '../../foundation/schemas';
import { renderInApp } from '../testing/render';
import { toggleFavouritePartner } from './favourites';
import { PartnerDetail } from './PartnerDetail';
import { PartnersPage } from './PartnersPage';

const fetchPartners = vi.hoisted(() => vi.fn());
vi.mock('./partners-api', async (original) => ({ ...(await original<typeof import('./partners-api')>()), fetchPartners }));

const partner = (id: number, name = `Partner ${String(id).padStart(3, '0')}`): Partner =>
  ({ id, company_name: name, description: '', uploads_full: [], locked: false }) as Partner;

function service(pages: number, search: (q: string) => Partner[] = () => []) {
  fetchPartners.mockImplementation(async (page: number, q = ''): Promise<Paginated<Partner>> => {
    if (q) return { data: search(q), current_page: 1, last_page: 1 };
    return { data: Array.from({ length: 15 }, (_, i) => partner((page - 1) * 15 + i + 1)), current_page: page, last_page: pages };
  });
}

const rows = () => screen.queryAllByRole('button', { name: /^Partner |^Zed|^Aspen/ });

beforeEach(() => fetchPartners.mockReset());

describe('partners page', () => {
  it('loads 30 of 31 pages, says 450 are shown, and asks the service when searching', async () => {
    service(31, (q) => [partner(999, `Zed ${q}`)]);
    await renderInApp(<PartnersPage />, { at: '/partners' });
    await waitFor(() => expect(screen.getByText('Showing the first 450 partners. Search covers the whole directory.')).toBeTruthy(), {
      timeout: 45_000,
    });
    expect(fetchPartners.mock.calls.filter(([, q]) => !q)).toHaveLength(30);
    fireEvent.change(screen.getByRole('textbox', { name: 'Search partners' }), { target: { value: 'ember' } });
    await waitFor(() => expect(screen.getByRole('button', { name: /Zed ember/ })).toBeTruthy());
    expect(fetchPartners).toHaveBeenCalledWith(1, 'ember');
  }, 60_000);

  it('a favourite shows twice without search text and once while searching', async () => {
    service(1);
    toggleFavouritePartner(3);
    await renderInApp(<PartnersPage />, { at: '/partners' });
    await waitFor(() => expect(screen.getByRole('heading', { name: 'Favourites' })).toBeTruthy());
    expect(screen.getAllByRole('button', { name: /^Partner 003/ })).toHaveLength(2);
    fireEvent.change(screen.getByRole('textbox', { name: 'Search partners' }), { target: { value: '003' } });
    expect(screen.getAllByRole('button', { name: /^Partner 003/ })).toHaveLength(1);
    expect(screen.getByText('1 of 15 partners')).toBeTruthy();
    act(() => toggleFavouritePartner(3));
  });

  it('choosing a partner replaces the history entry and shows its detail', async () => {
    service(1);
    const app = await renderInApp(<PartnersPage />, { at: '/partners' });
    await waitFor(() => expect(rows().length).toBe(15));
    const length = app.router.history.length;
    fireEvent.click(rows()[1]!);
    await waitFor(() => expect(app.router.state.location.search).toEqual({ id: 2 }));
    expect(app.router.history.length).toBe(length);
    expect(within(document.querySelector('.partner-detail')!).getByRole('heading', { name: 'Partner 002' })).toBeTruthy();
  });

  it('below the wide layout the detail covers the list, which stays as it was for "Back to directory"', async () => {
    service(1);
    const app = await renderInApp(<PartnersPage />, { at: '/partners' });
    await waitFor(() => expect(rows().length).toBe(15));
    const list = document.querySelector('.partners-list')!;
    fireEvent.click(rows()[9]!);
    await waitFor(() => expect(app.router.state.location.search).toEqual({ id: 10 }));
    expect(document.querySelector('.partners-list')).toBe(list);
    expect(list.closest('.partners-pane')!.getAttribute('aria-hidden')).toBe('true');
    expect(rows()).toHaveLength(0);
    fireEvent.click(screen.getByRole('button', { name: 'Back to directory' }));
    await waitFor(() => expect(app.router.state.location.search).toEqual({}));
    expect(document.querySelector('.partners-list')).toBe(list);
    expect(rows()).toHaveLength(15);
  });

  it('attachments that share an address are labelled and opened by their own place', async () => {
    const shared = { ...partner(1), uploads_full: ['https://x.test/a.png', 'https://x.test/terms.PDF?v=2', 'https://x.test/a.png', 'https://x.test/b.png'] };
    render(<PartnerDetail partner={shared} onClose={() => {}} />);
    const tiles = screen.getAllByRole('button', { name: /^Open image/ });
    expect(tiles.map((tile) => tile.getAttribute('aria-label'))).toEqual(['Open image 1 of 3', 'Open image 2 of 3', 'Open image 3 of 3']);
    fireEvent.click(tiles[1]!);
    expect(screen.getByRole('dialog', { name: 'Media 2 of 3' })).toBeTruthy();
  });
});

// The directory of partner companies: favourites on top, letters with a jump
// rail, a local search that falls back to the service while the directory is
// incomplete, and the chosen partner beside the list (or in its place).
import { useNavigate, useSearch } from '@tanstack/react-router';
import { useEffect, useRef, useState } from 'react';
import { scrollBehavior } from '../../chat-ui/bubbles/scroll-behavior';
import { errorMessage } from '../../foundation/api-error';
import { classNames } from '../../foundation/format';
import type { Partner } from '../../foundation/schemas';
import { useMediaQuery } from '../../foundation/use-media-query';
import { EmptyState } from '../../foundation/ui/EmptyState';
import { ErrorState } from '../../foundation/ui/ErrorState';
import { RefreshIcon, StarIcon } from '../../foundation/ui/icons';
import { PageHeader } from '../../foundation/ui/PageHeader';
import { SearchBox } from '../../foundation/ui/SearchBox';
import { PageSpinner, Spinner } from '../../foundation/ui/Spinner';
import { DIRECTORY_LETTERS, FAVOURITES_LETTER, groupPartnersByLetter, type PartnerGroup } from './directory';
import { useFavouritePartners } from './favourites';
import { PartnerDetail, PARTNERS_WIDE_QUERY } from './PartnerDetail';
import { PartnerRow } from './PartnerRow';
import { rememberRecentPartner } from './recents';
import { usePartnerDirectory, usePartnerSearch } from './use-partners';
import '../community.css';
import './partners.css';

const sectionId = (letter: string) => `partners-${letter === '#' ? 'other' : letter === FAVOURITES_LETTER ? 'favourites' : letter}`;

export function PartnersPage() {
  const route = useSearch({ strict: false }) as { id?: number; q?: string };
  const navigate = useNavigate();
  const wide = useMediaQuery(PARTNERS_WIDE_QUERY);
  const [search, setSearch] = useState(route.q ?? '');
  const [routeQ, setRouteQ] = useState(route.q);
  if (route.q !== routeQ) {
    setRouteQ(route.q);
    if (route.q) setSearch(route.q);
  }
  const directory = usePartnerDirectory();
  const incomplete = directory.loadingAll || directory.truncated || directory.pageError;
  const server = usePartnerSearch(search, incomplete);
  const searching = search.trim() !== '';
  const useServer = incomplete && searching && server.data !== undefined;
  const favourites = useFavouritePartners();
  const list = useRef<HTMLDivElement>(null);

  const knownIds = new Set(directory.partners.map((partner) => partner.id));
  const known = [...directory.partners, ...(server.data ?? []).filter((partner) => !knownIds.has(partner.id))];
  const groups: PartnerGroup[] = useServer ? groupPartnersByLetter(server.data ?? [], '') : groupPartnersByLetter(known, search);
  const favouriteGroup = searching ? [] : known.filter((partner) => favourites.includes(partner.id));
  const allGroups = favouriteGroup.length > 0 ? [{ letter: FAVOURITES_LETTER, partners: favouriteGroup }, ...groups] : groups;
  const shown = groups.reduce((sum, group) => sum + group.partners.length, 0);
  const selected = known.find((partner) => partner.id === route.id);

  const selectedId = selected?.id;
  useEffect(() => {
    if (selected) rememberRecentPartner(selected);
    // Only a change of the selection counts as a view, not a fresher copy of the same record.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [selectedId]);

  const select = (partner: Partner) => void navigate({ to: '/partners', search: { id: partner.id }, replace: true });
  const close = () => void navigate({ to: '/partners', search: {}, replace: true });
  const jump = (letter: string) =>
    document.getElementById(sectionId(letter))?.scrollIntoView({ block: 'start', behavior: scrollBehavior('smooth') });

  const status = () => {
    if (incomplete && searching && server.isError) {
      return (
        <>
          Couldn&apos;t search the whole directory.{' '}
          <button type="button" className="link-button" onClick={server.retry}>
            Retry
          </button>
        </>
      );
    }
    if (incomplete && searching && server.truncated) return `Showing the first ${shown} matches. Add more to your search to narrow it down.`;
    if (directory.pageError) {
      return (
        <>
          Couldn&apos;t load the rest of the directory.{' '}
          <button type="button" className="link-button" onClick={directory.retryPage}>
            Retry
          </button>
        </>
      );
    }
    if (incomplete && searching && server.isFetching) return <Working text=" Searching the whole directory…" />;
    if (directory.loadingAll) return <Working text=" Loading the rest of the directory…" />;
    if (directory.truncated && !searching) return `Showing the first ${known.length} partners. Search covers the whole directory.`;
    if (searching) return `${shown} of ${known.length} partners`;
    return `${known.length} partners`;
  };

  const listPane = () => {
    if (directory.isPending) return <PageSpinner />;
    if (directory.isError && known.length === 0) {
      return <ErrorState message={errorMessage(directory.error)} onRetry={directory.refetch} />;
    }
    if (shown === 0 && incomplete && searching && server.isError) {
      return <ErrorState message="Couldn't search the whole directory." onRetry={server.retry} />;
    }
    if (shown === 0 && incomplete && searching && server.isFetching) {
      return (
        <p className="partners-working">
          <Working text=" Searching the whole directory…" />
        </p>
      );
    }
    if (shown === 0) {
      return searching ? (
        <EmptyState icon={<StarIcon />} title="No partners match your search" body="Try a different name or location." />
      ) : (
        <EmptyState icon={<StarIcon />} title="No partners right now" body="There are no partners available at this time. Check back later." />
      );
    }
    const letters = new Set(groups.map((group) => group.letter));
    return (
      <div className="partners-list-area">
        <div ref={list} className="partners-list">
          {allGroups.map((group) => (
            <section key={group.letter} id={sectionId(group.letter)} aria-labelledby={`${sectionId(group.letter)}-title`}>
              <h2 id={`${sectionId(group.letter)}-title`} className="partners-letter">
                {group.letter === FAVOURITES_LETTER ? 'Favourites' : group.letter}
              </h2>
              {group.partners.map((partner) => (
                <PartnerRow
                  key={partner.id}
                  partner={partner}
                  active={partner.id === selected?.id}
                  favourite={favourites.includes(partner.id)}
                  onSelect={select}
                />
              ))}
            </section>
          ))}
          <p className="partners-status">{status()}</p>
        </div>
        <nav className="partners-rail" aria-label="Jump to letter">
          {DIRECTORY_LETTERS.map((letter) => (
            <button
              key={letter}
              type="button"
              aria-label={`Jump to ${letter === '#' ? 'other' : letter}`}
              disabled={!letters.has(letter)}
              onClick={() => jump(letter)}
            >
              {letter}
            </button>
          ))}
        </nav>
      </div>
    );
  };

  return (
    <div className="partners-page community-page">
      <PageHeader title="Partners">
        <SearchBox value={search} onChange={setSearch} placeholder="Search partners" className="partners-search" />
        <button
          type="button"
          className="ui-button ui-button-ghost ui-button-icon"
          aria-label="Refresh"
          title="Refresh"
          disabled={directory.isRefetching}
          onClick={directory.refetch}
        >
          <RefreshIcon aria-hidden="true" className={directory.isRefetching ? 'animate-spin' : undefined} />
        </button>
      </PageHeader>
      <div className="partners-body">
        {/* Below the wide layout the detail takes the list's place; the list stays laid out
            underneath, so "Back to directory" finds it where the member left it. */}
        <div
          className={classNames('partners-pane', wide && 'partners-pane-wide', !wide && selected && 'partners-pane-covered')}
          aria-hidden={!wide && selected ? true : undefined}
        >
          {listPane()}
        </div>
        {selected ? (
          <PartnerDetail key={selected.id} partner={selected} onClose={close} />
        ) : (
          wide && (
            <div className="partners-placeholder">
              <EmptyState
                icon={<StarIcon />}
                title="Choose a partner"
                body="Pick a name from the directory to see their offer, contact details and attachments."
              />
            </div>
          )
        )}
      </div>
    </div>
  );
}

function Working({ text }: { text: string }) {
  return (
    <>
      <Spinner className="partners-spinner" />
      {text}
    </>
  );
}

// The landing page of a signed-in member: the feed with its tabs, search and
// topics, the events of the partner organisation, and the way to a new post.
import { Link } from '@tanstack/react-router';
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { errorMessage } from '../../foundation/api-error';
import { classNames } from '../../foundation/format';
import { useDebouncedValue } from '../../foundation/use-debounced-value';
import { useMediaQuery } from '../../foundation/use-media-query';
import { Button } from '../../foundation/ui/Button';
import { EmptyState } from '../../foundation/ui/EmptyState';
import { ErrorState } from '../../foundation/ui/ErrorState';
import { BookmarkIcon, PlusIcon, RefreshIcon, SearchIcon, TrendingIcon } from '../../foundation/ui/icons';
import { PageHeader } from '../../foundation/ui/PageHeader';
import { SearchBox } from '../../foundation/ui/SearchBox';
import { SegmentedTabs } from '../../foundation/ui/SegmentedTabs';
import { Spinner } from '../../foundation/ui/Spinner';
import { NewPostComposer } from '../composer/NewPostComposer';
import { flattenPostPages } from '../post-caches';
import { requestFeedRefresh, useCategories, useFeed, useTrending } from '../post-queries';
import { PostCard } from '../PostCard';
import { topicLabel } from './experience-text';
import { FeedSkeleton } from './FeedSkeleton';
import { homeViewMemory, type HomeTab } from './home-view-memory';
import { TopicMenu } from './TopicMenu';
import { TrendingList } from './TrendingList';
import { WhatsOnSection } from './WhatsOnSection';
import '../community.css';
import './home.css';

export const HOME_SEARCH_DEBOUNCE_MS = 300;
export const WIDE_HOME_QUERY = '(min-width: 1180px)';
const END_MARKER_MARGIN = '600px';
const CLOSING_LINE_MIN_POSTS = 5;

export function HomePage() {
  const [tab, setTab] = useState<HomeTab>(homeViewMemory.tab);
  const [search, setSearch] = useState(homeViewMemory.search);
  const [topic, setTopic] = useState<number | null>(homeViewMemory.topic);
  const [composerOpen, setComposerOpen] = useState(false);
  const debounced = useDebouncedValue(search.trim(), HOME_SEARCH_DEBOUNCE_MS);
  const filtered = debounced !== '' || topic !== null;
  const wide = useMediaQuery(WIDE_HOME_QUERY);
  const scroller = useRef<HTMLDivElement>(null);
  const searchArea = useRef<HTMLDivElement>(null);
  const endMarker = useRef<HTMLDivElement>(null);

  const feed = useFeed({ search: debounced, categoryId: topic });
  const trending = useTrending(tab === 'trending');
  const categories = useCategories();
  const posts = flattenPostPages(feed.data);
  const topicName = categories.data?.find((category) => category.id === topic)?.name;

  useEffect(() => {
    homeViewMemory.tab = tab;
    homeViewMemory.search = search;
    homeViewMemory.topic = topic;
  }, [tab, search, topic]);

  // The remembered position comes back the first time the list has posts; leaving remembers it.
  const restored = useRef(false);
  useLayoutEffect(() => {
    if (restored.current || posts.length === 0 || !scroller.current) return;
    restored.current = true;
    scroller.current.scrollTop = homeViewMemory.scrollTop;
  }, [posts.length]);
  useEffect(() => {
    const element = scroller.current;
    return () => {
      if (element) homeViewMemory.scrollTop = element.scrollTop;
    };
  }, []);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === 'n') {
        event.preventDefault();
        setComposerOpen(true);
      }
    };
    const onFind = (event: Event) => {
      event.preventDefault();
      searchArea.current?.querySelector('input')?.focus();
    };
    window.addEventListener('keydown', onKey);
    window.addEventListener('tv:find', onFind);
    return () => {
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('tv:find', onFind);
    };
  }, []);

  const { hasNextPage, isFetchingNextPage, isFetchNextPageError, fetchNextPage } = feed;
  useEffect(() => {
    const marker = endMarker.current;
    if (tab !== 'latest' || !marker || typeof IntersectionObserver === 'undefined') return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting) && hasNextPage && !isFetchingNextPage && !isFetchNextPageError) {
          void fetchNextPage();
        }
      },
      { root: scroller.current, rootMargin: END_MARKER_MARGIN },
    );
    observer.observe(marker);
    return () => observer.disconnect();
  }, [tab, hasNextPage, isFetchingNextPage, isFetchNextPageError, fetchNextPage]);

  const toTop = () => scroller.current?.scrollTo({ top: 0 });
  const pickTopic = (id: number | null) => {
    setTopic(id);
    setTab('latest');
    toTop();
  };
  const switchTab = (next: HomeTab) => {
    setTab(next);
    toTop();
  };
  const onSearch = (text: string) => {
    setSearch(text);
    if (text.trim() !== '') setTab('latest');
  };
  const refreshing = tab === 'trending' ? trending.isFetching : feed.isFetching && !feed.isFetchingNextPage;
  const refresh = () => {
    if (tab === 'trending') void trending.refetch();
    else {
      requestFeedRefresh();
      void feed.refetch();
    }
  };
  const openComposer = () => setComposerOpen(true);
  // The topic's name as the service writes it; only the rail and the menu capitalise it.
  const inTopic = topic !== null && topicName ? ` in ${topicName}` : '';

  const feedBody = () => {
    if (feed.isPending) return filtered ? <Spinner className="feed-spinner" /> : <FeedSkeleton />;
    if (feed.isError && posts.length === 0) return <ErrorState message={errorMessage(feed.error)} onRetry={() => void feed.refetch()} />;
    if (posts.length === 0) {
      if (debounced !== '') {
        return (
          <EmptyState
            icon={<SearchIcon />}
            title="No posts match"
            body={`Nothing for “${debounced}”${inTopic}. Try other words, or search everything.`}
            action={
              <Button
                variant="outline"
                onClick={() => {
                  setSearch('');
                  setTopic(null);
                }}
              >
                Clear search
              </Button>
            }
          />
        );
      }
      const write = <Button onClick={openComposer}>Write a post</Button>;
      if (topic !== null) {
        return (
          <EmptyState
            title={`No posts in ${topicName ?? 'this category'} yet`}
            body="Try another category, or start the conversation."
            action={write}
          />
        );
      }
      return <EmptyState title="Nothing here yet" body="Be the first to share something with the community." action={write} />;
    }
    return (
      <>
        <div className={classNames('feed-list', feed.isPlaceholderData && 'feed-list-stale')}>
          {posts.map((post) => (
            <PostCard key={post.id} post={post} />
          ))}
        </div>
        {feed.isFetchingNextPage && <Spinner className="feed-spinner" />}
        {feed.isFetchNextPageError && (
          <ErrorState compact message={errorMessage(feed.error)} onRetry={() => void feed.fetchNextPage()} />
        )}
        {!feed.hasNextPage && posts.length > CLOSING_LINE_MIN_POSTS && (
          <p className="feed-closing">{filtered ? 'That’s everything that matches' : 'You’re all caught up'}</p>
        )}
      </>
    );
  };

  return (
    <div className="home-page community-page">
      <PageHeader title="Home">
        <div ref={searchArea} role="search" className="home-search">
          <SearchBox value={search} onChange={onSearch} placeholder="Search posts and people" ariaLabel="Search posts" />
        </div>
        <Link to="/saved" className="ui-button ui-button-ghost ui-button-icon" aria-label="Saved posts" title="Saved posts">
          <BookmarkIcon aria-hidden="true" />
        </Link>
        <button
          type="button"
          className="ui-button ui-button-ghost ui-button-icon"
          aria-label="Refresh"
          title="Refresh"
          disabled={refreshing}
          onClick={refresh}
        >
          <RefreshIcon aria-hidden="true" className={refreshing ? 'animate-spin' : undefined} />
        </button>
        <Button size="sm" onClick={openComposer}>
          <PlusIcon aria-hidden="true" /> New post
        </Button>
      </PageHeader>
      <div ref={scroller} className="home-scroll">
        <div className={classNames('home-row', wide && 'home-row-wide')}>
          <main className="home-feed">
            <div className="home-bar">
              <SegmentedTabs<HomeTab>
                value={tab}
                onChange={switchTab}
                options={[
                  { value: 'latest', label: 'Latest' },
                  {
                    value: 'trending',
                    label: (
                      <>
                        <TrendingIcon aria-hidden="true" /> Trending
                      </>
                    ),
                  },
                ]}
              />
              {tab === 'trending' ? (
                <span className="home-bar-note">Most liked and discussed, last 3 days</span>
              ) : (
                !wide &&
                categories.data &&
                categories.data.length > 0 && <TopicMenu categories={categories.data} value={topic} onPick={pickTopic} />
              )}
            </div>
            {tab === 'trending' ? (
              <TrendingList q={trending} onWrite={openComposer} />
            ) : (
              <>
                {!wide && !filtered && <WhatsOnSection layout="strip" />}
                {debounced !== '' && (
                  <p role="status" className="home-status">
                    {feed.isPending || feed.isPlaceholderData ? 'Searching…' : `Posts matching “${debounced}”${inTopic}`}
                  </p>
                )}
                {feedBody()}
                <div ref={endMarker} className="home-end-marker" />
              </>
            )}
          </main>
          {wide && (
            <aside className="home-rail" aria-label="What's on and topics">
              <WhatsOnSection layout="rail" />
              {categories.data && categories.data.length > 0 && (
                <nav className="home-topics" aria-labelledby="home-topics-title">
                  <h2 id="home-topics-title" className="whats-on-title">
                    Topics
                  </h2>
                  {[{ id: null, name: 'All posts' } as const, ...categories.data].map((category) => (
                    <button
                      key={category.id ?? 'all'}
                      type="button"
                      className="home-topic"
                      aria-pressed={tab === 'latest' && topic === category.id}
                      onClick={() => pickTopic(category.id)}
                    >
                      {category.id === null ? category.name : topicLabel(category.name)}
                    </button>
                  ))}
                </nav>
              )}
            </aside>
          )}
        </div>
      </div>
      <NewPostComposer open={composerOpen} onClose={() => setComposerOpen(false)} />
    </div>
  );
}

export function FeedSkeleton() {
  return (
    <div className="feed-list" aria-hidden="true">
      {[0, 1, 2].map((index) => (
        <div key={index} className="post-card feed-skeleton animate-pulse">
          <div className="feed-skeleton-head">
            <span className="feed-skeleton-avatar" />
            <span className="feed-skeleton-bars">
              <span className="feed-skeleton-bar" style={{ width: '30%' }} />
              <span className="feed-skeleton-bar" style={{ width: '18%' }} />
            </span>
          </div>
          <span className="feed-skeleton-bar" style={{ width: '95%' }} />
          <span className="feed-skeleton-bar" style={{ width: '88%' }} />
          <span className="feed-skeleton-bar" style={{ width: '60%' }} />
        </div>
      ))}
    </div>
  );
}

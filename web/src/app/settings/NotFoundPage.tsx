import { Link } from '@tanstack/react-router';
import { EmptyState } from '../../foundation/ui/EmptyState';
import './settings.css';

export function NotFoundPage() {
  return (
    <div className="not-found-page">
      <EmptyState
        title="Page not found"
        body="That link doesn't go anywhere in Brindlemoor."
        action={
          <Link to="/home" className="not-found-link">
            Back to Home
          </Link>
        }
      />
    </div>
  );
}

// Shows the profile card next to the element that opened it.
import { useEffect, useLayoutEffect, useRef, useSyncExternalStore } from 'react';
import { createPortal } from 'react-dom';
import {
  closeProfileCard,
  getProfileCard,
  PROFILE_CARD_WIDTH,
  subscribeProfileCard,
  type ProfileCardState,
} from '../profile-card';
import { Avatar } from './Avatar';
import { MemberBadge } from './MemberBadge';
import './profile-card.css';

const GAP = 6;
const MARGIN = 8;

/** Below the opener, or above it when the card would reach past the window's bottom margin. */
export function placeProfileCard(
  opener: { top: number; bottom: number; left: number },
  cardHeight: number,
  view: { width: number; height: number },
) {
  let top = opener.bottom + GAP;
  if (top + cardHeight > view.height - MARGIN) top = Math.max(MARGIN, opener.top - cardHeight - GAP);
  const left = Math.min(Math.max(MARGIN, opener.left), view.width - PROFILE_CARD_WIDTH - MARGIN);
  return { top, left };
}

function Card({ state }: { state: ProfileCardState }) {
  const ref = useRef<HTMLDivElement>(null);
  const { user, rect, returnFocus } = state;

  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    const place = placeProfileCard(rect, element.offsetHeight, { width: window.innerWidth, height: window.innerHeight });
    element.style.top = `${place.top}px`;
    element.style.left = `${place.left}px`;
    element.style.visibility = 'visible';
    element.focus();
  }, [rect]);

  useEffect(() => {
    const closeAndReturn = () => {
      closeProfileCard();
      returnFocus.focus();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      event.stopImmediatePropagation();
      closeAndReturn();
    };
    const onPress = (event: MouseEvent) => {
      if (event.target instanceof Node && ref.current?.contains(event.target)) return;
      closeProfileCard();
    };
    // Caught on the way down, before any other handler sees the key.
    window.addEventListener('keydown', onKey, true);
    window.addEventListener('resize', closeAndReturn);
    window.addEventListener('blur', closeAndReturn);
    document.addEventListener('mousedown', onPress, true);
    return () => {
      window.removeEventListener('keydown', onKey, true);
      window.removeEventListener('resize', closeAndReturn);
      window.removeEventListener('blur', closeAndReturn);
      document.removeEventListener('mousedown', onPress, true);
    };
  }, [returnFocus]);

  const name = user.name || 'Member';
  const job = [user.job_title, user.company].filter(Boolean).join(' at ');
  return createPortal(
    <div
      ref={ref}
      role="dialog"
      aria-label={`${name}'s profile`}
      tabIndex={-1}
      className="ui-profile-card animate-pop"
      style={{ top: rect.bottom + GAP, left: rect.left, width: PROFILE_CARD_WIDTH, visibility: 'hidden' }}
    >
      <div className="ui-profile-card-head">
        <Avatar src={user.profile_image_url} name={user.name} size="lg" />
        <div className="ui-profile-card-facts">
          <div className="ui-profile-card-title">
            <p className="ui-profile-card-name selectable">{name}</p>
            {user.has_emberline && <MemberBadge className="ui-profile-card-badge" />}
            {user.is_partner && <span className="ui-profile-card-partner">Partner</span>}
          </div>
          {job && <p className="ui-profile-card-job selectable">{job}</p>}
          {user.location && <p className="ui-profile-card-location selectable">{user.location}</p>}
        </div>
      </div>
      {user.bio ? (
        <p className="ui-profile-card-bio selectable">{user.bio}</p>
      ) : (
        <p className="ui-profile-card-bio ui-profile-card-bio-empty selectable">No bio yet.</p>
      )}
    </div>,
    document.body,
  );
}

export function ProfileCardHost() {
  const state = useSyncExternalStore(subscribeProfileCard, getProfileCard, getProfileCard);
  if (!state) return null;
  return <Card state={state} />;
}

// "What's on": the partner organisation's coming events, in the side rail or
// as a strip above the feed.
import { PARTNER_EVENTS_URL } from '../../foundation/config';
import { classNames } from '../../foundation/format';
import { openExternal } from '../../foundation/platform';
import type { Experience } from '../../foundation/schemas';
import { CalendarIcon, ExternalLinkIcon, MapPinIcon } from '../../foundation/ui/icons';
import { useFailedPicture } from '../../foundation/use-failed-picture';
import { useExperiences } from '../experiences-api';
import { experienceDateParts, experienceLabel, experiencePlace, experienceStatus } from './experience-text';

export const RAIL_EVENTS = 5;

export function WhatsOnSection({ layout }: { layout: 'rail' | 'strip' }) {
  const query = useExperiences();
  const events = query.data?.data ?? [];
  if (query.isSuccess && events.length === 0) return null;
  const shown = layout === 'rail' ? events.slice(0, RAIL_EVENTS) : events;
  return (
    <section className={classNames('whats-on', `whats-on-${layout}`)} aria-labelledby={`whats-on-${layout}`}>
      <div className="whats-on-head">
        <h2 id={`whats-on-${layout}`} className="whats-on-title">
          What&apos;s on
        </h2>
        <button type="button" className="link-button" onClick={() => void openExternal(PARTNER_EVENTS_URL)}>
          All events <ExternalLinkIcon aria-hidden="true" className="link-button-icon" />
        </button>
      </div>
      {query.isPending ? (
        <div className="whats-on-list">
          {[0, 1, 2].map((index) => (
            <div key={index} className="whats-on-placeholder animate-pulse" />
          ))}
        </div>
      ) : query.isError && events.length === 0 ? (
        <p className="whats-on-error">
          Couldn&apos;t load what&apos;s on.{' '}
          <button type="button" className="link-button" onClick={() => void query.refetch()}>
            Try again
          </button>
        </p>
      ) : (
        <div className="whats-on-list">
          {shown.map((event) => (
            <ExperienceCard key={event.id} e={event} />
          ))}
        </div>
      )}
    </section>
  );
}

export function ExperienceCard({ e }: { e: Experience }) {
  const place = experiencePlace(e);
  const status = experienceStatus(e);
  const memberPrice = e.price?.member_display;
  const date = experienceDateParts(e);
  const picture = useFailedPicture(e.image_url);
  return (
    <button type="button" className="experience-card" aria-label={experienceLabel(e)} onClick={() => void openExternal(e.url)}>
      {e.image_url && !picture.failed ? (
        <img
          className={classNames('experience-image', e.is_sold_out && 'experience-sold-out')}
          src={e.image_url}
          alt=""
          loading="lazy"
          onError={picture.onError}
        />
      ) : (
        <span className="experience-image experience-image-empty">
          <CalendarIcon aria-hidden="true" />
        </span>
      )}
      <span className="experience-lines">
        <span className="experience-kind">
          {e.type_label && <span className="experience-type">{e.type_label}</span>}
          {e.type_label && status && ' · '}
          {status && <span className={`experience-status experience-status-${status.tone}`}>{status.text}</span>}
        </span>
        <span className="experience-title">{e.title}</span>
        <span className="experience-line">
          <CalendarIcon aria-hidden="true" />
          {/* A narrow card shortens the date before the time. */}
          <span>{date.date}</span>
          {date.time !== null && <span className="experience-time">· {date.time}</span>}
        </span>
        <span className="experience-line">
          {e.price?.display && <span className={memberPrice ? 'experience-struck' : undefined}>{e.price.display}</span>}
          {memberPrice && <span className="experience-member-price">{memberPrice} with Emberline</span>}
          {!memberPrice && place && (
            <>
              <MapPinIcon aria-hidden="true" />
              <span>{place}</span>
            </>
          )}
        </span>
      </span>
    </button>
  );
}

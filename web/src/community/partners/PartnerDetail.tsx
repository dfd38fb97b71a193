// One partner: the member offer, contact details and attachments.
import { useState } from 'react';
import { copyText } from '../../foundation/media';
import { openExternal } from '../../foundation/platform';
import type { Partner } from '../../foundation/schemas';
import { Avatar } from '../../foundation/ui/Avatar';
import { Button } from '../../foundation/ui/Button';
import { ArrowLeftIcon, CopyIcon, CrownIcon, ExternalLinkIcon, FileIcon, MailIcon, StarIcon } from '../../foundation/ui/icons';
import { Lightbox } from '../../foundation/ui/Lightbox';
import { useMediaQuery } from '../../foundation/use-media-query';
import { TilePicture } from '../TilePicture';
import { isPdfAddress, partnerWebsiteUrl } from './directory';
import { toggleFavouritePartner, useFavouritePartners } from './favourites';

export const PARTNERS_WIDE_QUERY = '(min-width: 1024px)';

/** Shown afresh (from its top) for each partner: the page keys it by the partner's id. */
export function PartnerDetail({ partner, onClose }: { partner: Partner; onClose: () => void }) {
  const wide = useMediaQuery(PARTNERS_WIDE_QUERY);
  const favourite = useFavouritePartners().includes(partner.id);
  const [lightbox, setLightbox] = useState<number | null>(null);

  const website = partnerWebsiteUrl(partner.website_link);
  const images = partner.uploads_full.filter((url) => !isPdfAddress(url));
  // Each attachment's place among the pictures, by its position: two attachments may share an address.
  let imagesBefore = 0;
  const imagePosition = partner.uploads_full.map((url) => (isPdfAddress(url) ? -1 : imagesBefore++));
  return (
    <div className="partner-detail animate-pop">
      <div className="partner-detail-inner">
        <div className="partner-detail-bar">
          {wide ? (
            <button type="button" className="ui-button ui-button-ghost ui-button-icon" aria-label="Close" onClick={onClose}>
              ✕
            </button>
          ) : (
            <button type="button" className="ui-button ui-button-ghost ui-button-icon" aria-label="Back to directory" onClick={onClose}>
              <ArrowLeftIcon aria-hidden="true" />
            </button>
          )}
        </div>
        <div className="partner-detail-head">
          <Avatar src={partner.company_logo_full} name={partner.company_name} size="xl" square className="partner-logo partner-detail-logo" />
          <div>
            <h2 className="partner-detail-name">{partner.company_name}</h2>
            {partner.location && <p className="partner-detail-place">{partner.location}</p>}
          </div>
        </div>
        <div className="partner-detail-actions">
          {website && (
            <Button variant="outline" onClick={() => void openExternal(website)}>
              <ExternalLinkIcon aria-hidden="true" /> Website
            </Button>
          )}
          {partner.contact_email && (
            <>
              <Button variant="outline" onClick={() => void openExternal(`mailto:${partner.contact_email}`)}>
                <MailIcon aria-hidden="true" />
                {partner.contact_email}
              </Button>
              <Button
                variant="ghost"
                size="icon"
                aria-label="Copy email address"
                title="Copy email address"
                onClick={() => void copyText(partner.contact_email!, 'Email address')}
              >
                <CopyIcon aria-hidden="true" />
              </Button>
            </>
          )}
          <Button variant="ghost" aria-pressed={favourite} onClick={() => toggleFavouritePartner(partner.id)}>
            <StarIcon aria-hidden="true" className={favourite ? 'partner-star' : undefined} />
            {favourite ? 'Favourite' : 'Add to favourites'}
          </Button>
        </div>
        {partner.quillfen_reward && (
          <div className="partner-offer">
            <div className="partner-offer-head">
              <span>
                <CrownIcon aria-hidden="true" /> Member offer
              </span>
              <Button variant="ghost" size="sm" onClick={() => void copyText(partner.quillfen_reward!, 'Offer')}>
                <CopyIcon aria-hidden="true" /> Copy
              </Button>
            </div>
            <p className="partner-offer-text">{partner.quillfen_reward}</p>
          </div>
        )}
        {partner.description && <p className="partner-description">{partner.description}</p>}
        {partner.uploads_full.length > 0 && (
          <section aria-labelledby="partner-attachments">
            <h3 id="partner-attachments" className="partner-section-title">
              Attachments
            </h3>
            <div className="partner-attachments">
              {partner.uploads_full.map((url, index) => {
                if (isPdfAddress(url)) {
                  return (
                    <button key={index} type="button" className="partner-tile partner-pdf" aria-label="Open PDF attachment" onClick={() => void openExternal(url)}>
                      <FileIcon aria-hidden="true" /> PDF
                    </button>
                  );
                }
                const position = imagePosition[index]!;
                return (
                  <button
                    key={index}
                    type="button"
                    className="partner-tile"
                    aria-label={`Open image ${position + 1} of ${images.length}`}
                    onClick={() => setLightbox(position)}
                  >
                    <TilePicture src={url} />
                  </button>
                );
              })}
            </div>
          </section>
        )}
      </div>
      <Lightbox items={images.map((url) => ({ url, kind: 'image' }))} index={lightbox} onClose={() => setLightbox(null)} />
    </div>
  );
}

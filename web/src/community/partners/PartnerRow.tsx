import { classNames } from '../../foundation/format';
import type { Partner } from '../../foundation/schemas';
import { Avatar } from '../../foundation/ui/Avatar';
import { CrownIcon, StarIcon } from '../../foundation/ui/icons';

export interface PartnerRowProps {
  partner: Partner;
  active: boolean;
  favourite: boolean;
  onSelect: (partner: Partner) => void;
}

export function PartnerRow({ partner, active, favourite, onSelect }: PartnerRowProps) {
  return (
    <button
      type="button"
      className={classNames('partner-row', active && 'partner-row-active')}
      aria-current={active || undefined}
      onClick={() => onSelect(partner)}
    >
      <Avatar src={partner.company_logo_full} name={partner.company_name} size="sm" square className="partner-logo" />
      <span className="partner-row-text">
        <span className="partner-row-name">{partner.company_name}</span>
        {partner.location && <span className="partner-row-place">{partner.location}</span>}
      </span>
      {favourite && <StarIcon className="partner-star" aria-label="Favourite" role="img" />}
      {partner.quillfen_reward && (
        <span className="partner-offer-tag" title="Includes a member offer">
          <CrownIcon aria-hidden="true" /> Offer
        </span>
      )}
    </button>
  );
}

// The group's picture, name, description and creation date, and the choice of
// how much of the group notifies the member.
import { NOTIFICATION_LEVELS } from '../../chat/queries';
import { classNames, parseDate } from '../../foundation/format';
import type { ChatGroup, NotificationLevel } from '../../foundation/schemas';
import { Avatar } from '../../foundation/ui/Avatar';
import { Modal } from '../../foundation/ui/Modal';
import './group-info.css';

export interface GroupInfoDialogProps {
  group: ChatGroup | null;
  open: boolean;
  onClose: () => void;
  level: NotificationLevel | string;
  onLevel: (level: NotificationLevel) => void;
  mutedHere: boolean;
  onUnmuteHere: () => void;
}

const CREATED_FORMAT = new Intl.DateTimeFormat('en-GB', { day: 'numeric', month: 'long', year: 'numeric' });

/** "5 March 2024", or null when the date does not parse. */
export function createdOnText(createdAt: string | null | undefined): string | null {
  const date = parseDate(createdAt);
  return date ? `Created on ${CREATED_FORMAT.format(date)}` : null;
}

export function GroupInfoDialog({ group, open, onClose, level, onLevel, mutedHere, onUnmuteHere }: GroupInfoDialogProps) {
  const created = createdOnText(group?.created_at);
  return (
    <Modal open={open && group !== null} onClose={onClose} ariaLabel="Group info" width="max-w-sm">
      {group && (
        <div className="group-info">
          <button type="button" className="group-info-close" aria-label="Close" onClick={onClose}>
            ✕
          </button>
          <Avatar src={group.icon_url} name={group.name} size="xl" square />
          <h2 className="group-info-name">{group.name}</h2>
          {group.description && <p className="group-info-description selectable">{group.description}</p>}
          {created && <p className="group-info-created">{created}</p>}
          <section className="group-info-section" aria-labelledby="group-info-notifications">
            <h3 id="group-info-notifications" className="group-info-heading">
              Notifications
            </h3>
            <div role="radiogroup" aria-label="Notifications for this group" className="group-info-levels">
              {NOTIFICATION_LEVELS.map((row) => {
                const selected = row.value === level;
                return (
                  <button
                    key={row.value}
                    type="button"
                    role="radio"
                    aria-checked={selected}
                    className={classNames('group-info-level', selected && 'group-info-level-selected')}
                    onClick={() => onLevel(row.value)}
                  >
                    <span className="group-info-radio" aria-hidden="true">
                      {selected && <span className="group-info-radio-dot" />}
                    </span>
                    <span className="group-info-level-text">
                      <span className="group-info-level-label">{row.label}</span>
                      <span className="group-info-level-hint">{row.hint}</span>
                    </span>
                  </button>
                );
              })}
            </div>
            {mutedHere && (
              <button type="button" className="group-info-unmute" onClick={onUnmuteHere}>
                Unmute alerts on this computer
              </button>
            )}
          </section>
        </div>
      )}
    </Modal>
  );
}

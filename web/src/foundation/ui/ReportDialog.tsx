// Reporting a post, a comment, a chat message or a member to the moderators.
import { useEffect, useRef, useState } from 'react';
import { errorMessage } from '../api-error';
import { classNames } from '../format';
import { REPORT_REASONS, submitReport, type ReportContentType, type ReportReason } from '../moderation-api';
import { Button } from './Button';
import { TextArea } from './form';
import { Modal } from './Modal';
import './report-dialog.css';

export interface ReportTarget {
  content_type: ReportContentType;
  content_id: number;
  /** Shown in the title: "post", "comment", "message", or the member's name. */
  label?: string;
}

export interface ReportDialogProps {
  target: ReportTarget | null;
  onClose: () => void;
}

export const REPORT_DETAILS_MAX = 1_000;
// Long enough for the closing dialog to be gone before its content empties.
const RESET_AFTER_MS = 200;

type Sending = { state: 'idle' } | { state: 'sending' } | { state: 'failed'; error: unknown } | { state: 'sent' };

export function ReportDialog({ target, onClose }: ReportDialogProps) {
  const [reason, setReason] = useState<ReportReason | null>(null);
  const [details, setDetails] = useState('');
  const [sending, setSending] = useState<Sending>({ state: 'idle' });
  // Each reset starts a new round: an answer from an earlier round changes nothing.
  const round = useRef(0);
  const resetTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(
    () => () => {
      if (resetTimer.current !== null) clearTimeout(resetTimer.current);
    },
    [],
  );

  const close = () => {
    onClose();
    if (resetTimer.current !== null) clearTimeout(resetTimer.current);
    resetTimer.current = setTimeout(() => {
      resetTimer.current = null;
      round.current += 1;
      setReason(null);
      setDetails('');
      setSending({ state: 'idle' });
    }, RESET_AFTER_MS);
  };

  const blank = details.trim() === '';
  const canSend = reason !== null && !(reason === 'other' && blank) && sending.state !== 'sending';

  const send = async () => {
    if (!target || !reason || !canSend) return;
    const mine = round.current;
    setSending({ state: 'sending' });
    try {
      await submitReport({
        content_type: target.content_type,
        content_id: target.content_id,
        reason,
        ...(blank ? {} : { description: details.trim() }),
      });
      if (round.current === mine) setSending({ state: 'sent' });
    } catch (error) {
      if (round.current === mine) setSending({ state: 'failed', error });
    }
  };

  return (
    <Modal open={target !== null} onClose={close} title={`Report ${target?.label || 'content'}`} width="max-w-md">
      <div className="ui-report">
        {sending.state === 'sent' ? (
          <div className="ui-report-thanks">
            <p className="ui-report-thanks-title">Thanks for letting us know</p>
            <p className="ui-report-thanks-body">Our moderators will take a look.</p>
            <Button onClick={close}>Done</Button>
          </div>
        ) : (
          <>
            <p className="ui-report-question">Why are you reporting this?</p>
            <div className="ui-report-reasons">
              {REPORT_REASONS.map((option) => (
                <button
                  key={option.key}
                  type="button"
                  aria-pressed={reason === option.key}
                  className={classNames('ui-report-reason', reason === option.key && 'ui-report-reason-chosen')}
                  onClick={() => setReason(option.key)}
                >
                  {option.label}
                </button>
              ))}
            </div>
            <TextArea
              className="ui-report-details"
              aria-label="Details"
              value={details}
              maxLength={REPORT_DETAILS_MAX}
              placeholder={reason === 'other' ? "Tell us what's wrong (required)" : 'Add details (optional)'}
              onChange={(event) => setDetails(event.target.value)}
            />
            {sending.state === 'failed' && <p className="ui-report-error">{errorMessage(sending.error)}</p>}
            <div className="ui-report-actions">
              <Button variant="ghost" onClick={close}>
                Cancel
              </Button>
              <Button
                variant="danger"
                disabled={!canSend}
                loading={sending.state === 'sending'}
                onClick={() => void send()}
              >
                Submit report
              </Button>
            </div>
          </>
        )}
      </div>
    </Modal>
  );
}

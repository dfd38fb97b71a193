import { useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { errorMessage } from '../../foundation/api-error';
import { appConfig } from '../../foundation/config';
import { classNames } from '../../foundation/format';
import { faqsKey, fetchFaqs, FAQS_STALE_TIME_MS } from '../../foundation/help-api';
import { openExternal } from '../../foundation/platform';
import { Button } from '../../foundation/ui/Button';
import { ErrorState } from '../../foundation/ui/ErrorState';
import { PageSpinner } from '../../foundation/ui/Spinner';
import { cleanAnswer, sortFaqs } from './faqs';
import './settings.css';

export function HelpPage() {
  const faqs = useQuery({ queryKey: faqsKey(), queryFn: fetchFaqs, staleTime: FAQS_STALE_TIME_MS });
  const [openId, setOpenId] = useState<number | null>(null);

  let body;
  if (faqs.isPending) {
    body = <PageSpinner />;
  } else if (faqs.isError) {
    body = <ErrorState message={errorMessage(faqs.error)} onRetry={() => void faqs.refetch()} />;
  } else {
    const list = sortFaqs(faqs.data);
    body = (
      <ul className="settings-list">
        {list.length === 0 && <li className="settings-row settings-row-plain">No FAQs yet.</li>}
        {list.map((faq) => {
          const open = faq.id === openId;
          return (
            <li key={faq.id} className="settings-faq">
              <button
                type="button"
                className="settings-faq-question"
                aria-expanded={open}
                onClick={() => setOpenId(open ? null : faq.id)}
              >
                <span>{faq.question}</span>
                <span aria-hidden="true" className={classNames('settings-faq-sign', open && 'settings-faq-sign-open')}>
                  ⌄
                </span>
              </button>
              {open && (
                <div className="settings-faq-answer prose-faq" dangerouslySetInnerHTML={{ __html: cleanAnswer(faq.answer) }} />
              )}
            </li>
          );
        })}
      </ul>
    );
  }

  return (
    <div className="settings-page">
      <h2 className="settings-heading">Help &amp; FAQs</h2>
      <p className="settings-intro">Answers to common questions about the community.</p>
      {body}
      <div className="settings-row-buttons settings-help-links">
        <Button variant="outline" size="sm" onClick={() => void openExternal(appConfig.termsUrl)}>
          Terms of Use
        </Button>
        <Button variant="outline" size="sm" onClick={() => void openExternal(appConfig.privacyUrl)}>
          Privacy Policy
        </Button>
      </div>
    </div>
  );
}

// The preview of a web address in a message: a wide picture over the text, or
// a small square beside it when the picture is not wide enough.
import { useState } from 'react';
import { classNames } from '../../foundation/format';
import { openExternal } from '../../foundation/platform';
import type { LinkPreview } from '../../foundation/schemas';
import { safeHttpUrl } from '../../foundation/url-safety';

export const WIDE_PREVIEW_RATIO = 1.3;

export interface LinkPreviewCardProps {
  p: LinkPreview;
  mine: boolean;
}

export function LinkPreviewCard({ p, mine }: LinkPreviewCardProps) {
  const [wide, setWide] = useState(true);
  const [failed, setFailed] = useState(false);
  const url = safeHttpUrl(p.url);
  const image = failed ? null : safeHttpUrl(p.image_url);

  const picture = image && (
    <img
      src={image}
      alt=""
      loading="lazy"
      decoding="async"
      draggable={false}
      className={wide ? 'msg-preview-image-wide' : 'msg-preview-image-thumb'}
      onLoad={(event) => {
        const { naturalWidth, naturalHeight } = event.currentTarget;
        setWide(naturalWidth >= WIDE_PREVIEW_RATIO * naturalHeight);
      }}
      onError={() => setFailed(true)}
    />
  );
  const text = (
    <span className="msg-preview-text">
      {p.site_name && <span className="msg-preview-site">{p.site_name}</span>}
      {p.title && <span className="msg-preview-title">{p.title}</span>}
      {p.description && <span className="msg-preview-description">{p.description}</span>}
    </span>
  );
  return (
    <button
      type="button"
      className={classNames('msg-preview', mine && 'msg-preview-mine', image && !wide && 'msg-preview-row')}
      title={url ?? undefined}
      onClick={() => {
        if (url) void openExternal(url);
      }}
    >
      {picture}
      {text}
    </button>
  );
}

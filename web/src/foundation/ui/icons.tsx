// The program's line icons, drawn on a 24 × 24 grid in the current text colour.
// Sizes come from the caller's class; the caller's attributes win over the
// defaults, except where a drawing fixes its own stroke width or fill.
import type { SVGProps } from 'react';

export type IconProps = SVGProps<SVGSVGElement>;
export type FillableIconProps = IconProps & { filled?: boolean };

export function iconProps(props: IconProps): IconProps {
  return {
    viewBox: '0 0 24 24',
    fill: 'none',
    stroke: 'currentColor',
    strokeWidth: 1.8,
    strokeLinecap: 'round',
    strokeLinejoin: 'round',
    'aria-hidden': props['aria-label'] || props['aria-labelledby'] ? undefined : true,
    focusable: 'false',
    ...props,
  };
}

const STAR = 'M12 3.2l2.7 5.5 6.1.9-4.4 4.3 1 6.1-5.4-2.9-5.4 2.9 1-6.1-4.4-4.3 6.1-.9z';
const HEART =
  'M12 20.2s-7.6-4.6-9-9.6C2.2 7.5 4.3 4.6 7.4 4.6c1.9 0 3.5 1 4.6 2.6 1.1-1.6 2.7-2.6 4.6-2.6 3.1 0 5.2 2.9 4.4 6-1.4 5-9 9.6-9 9.6z';
const BELL = 'M6 16.5V11a6 6 0 0112 0v5.5l1.5 2H4.5z';
const BOOKMARK = 'M6.5 3.8h11v16.7L12 16.6l-5.5 3.9z';

export function HomeIcon(props: IconProps) {
  return (
    <svg {...iconProps(props)}>
      <path d="M3.5 11L12 4l8.5 7" />
      <path d="M5.5 9.5V20h13V9.5" />
      <path d="M10 20v-5.5h4V20" />
    </svg>
  );
}

export function ChatIcon(props: IconProps) {
  return (
    <svg {...iconProps(props)}>
      <path d="M7 4.5h10a3 3 0 013 3v6.5a3 3 0 01-3 3h-7l-4.5 3.5V17A3 3 0 014 14V7.5a3 3 0 013-3z" />
    </svg>
  );
}

export function StarIcon(props: IconProps) {
  return (
    <svg {...iconProps(props)}>
      <path d={STAR} />
    </svg>
  );
}

export function BellIcon(props: IconProps) {
  return (
    <svg {...iconProps(props)}>
      <path d={BELL} />
      <path d="M10 20.5a2.2 2.2 0 004 0" />
    </svg>
  );
}

export function BellOffIcon(props: IconProps) {
  return (
    <svg {...iconProps(props)}>
      <path d={BELL} />
      <path d="M10 20.5a2.2 2.2 0 004 0" />
      <path d="M3.5 3.5l17 17" />
    </svg>
  );
}

export function FavouriteIcon({ filled, ...props }: FillableIconProps) {
  return (
    <svg {...iconProps(props)}>
      <path d={STAR} fill={filled ? 'currentColor' : 'none'} />
    </svg>
  );
}

export function CopyIcon(props: IconProps) {
  return (
    <svg {...iconProps(props)}>
      <rect x="8.5" y="8.5" width="11.5" height="11.5" rx="2.2" />
      <path d="M15.5 8.5V6.2A2.2 2.2 0 0013.3 4H6.2A2.2 2.2 0 004 6.2v7.1a2.2 2.2 0 002.2 2.2h2.3" />
    </svg>
  );
}

export function ChevronLeftIcon(props: IconProps) {
  return (
    <svg {...iconProps(props)}>
      <path d="M15 5.5L8.5 12l6.5 6.5" />
    </svg>
  );
}

export function ChevronRightIcon(props: IconProps) {
  return (
    <svg {...iconProps(props)}>
      <path d="M9 5.5l6.5 6.5L9 18.5" />
    </svg>
  );
}

export function ChevronDownIcon(props: IconProps) {
  return (
    <svg {...iconProps(props)}>
      <path d="M5.5 9l6.5 6.5L18.5 9" />
    </svg>
  );
}

export function SettingsIcon(props: IconProps) {
  return (
    <svg {...iconProps(props)}>
      <path d="M10.3 3.5h3.4l.5 2.4 1.6.9 2.3-.8 1.7 2.9-1.8 1.6v1.8l1.8 1.6-1.7 2.9-2.3-.8-1.6.9-.5 2.4h-3.4l-.5-2.4-1.6-.9-2.3.8-1.7-2.9 1.8-1.6v-1.8L4.2 8.9l1.7-2.9 2.3.8 1.6-.9z" />
      <circle cx="12" cy="12" r="3" />
    </svg>
  );
}

export function HeartIcon({ filled, ...props }: FillableIconProps) {
  return (
    <svg {...iconProps(props)}>
      <path d={HEART} fill={filled ? 'currentColor' : 'none'} />
    </svg>
  );
}

export function CommentIcon(props: IconProps) {
  return (
    <svg {...iconProps(props)}>
      <path d="M12 4a8 8 0 11-3.9 15l-4.1 1 1.1-3.8A8 8 0 0112 4z" />
    </svg>
  );
}

export function PlusIcon(props: IconProps) {
  return (
    <svg {...iconProps(props)} strokeWidth={2.2}>
      <path d="M12 5v14M5 12h14" />
    </svg>
  );
}

export function SendIcon(props: IconProps) {
  return (
    <svg {...iconProps(props)}>
      <path d="M20.5 3.5L3.5 10.5l7 3 3 7z" />
      <path d="M20.5 3.5l-10 10" />
    </svg>
  );
}

export function ImageIcon(props: IconProps) {
  return (
    <svg {...iconProps(props)}>
      <rect x="3.5" y="4.5" width="17" height="15" rx="2.5" />
      <circle cx="9" cy="9.5" r="1.7" />
      <path d="M4 17.5l4.5-4.5 3.5 3.5 3-3 5 5" />
    </svg>
  );
}

export function RefreshIcon(props: IconProps) {
  return (
    <svg {...iconProps(props)}>
      <path d="M19.5 12A7.5 7.5 0 1117 6.4" />
      <path d="M17.5 3v3.8h-3.8" />
    </svg>
  );
}

export function CheckIcon(props: IconProps) {
  return (
    <svg {...iconProps(props)} strokeWidth={2.4}>
      <path d="M5 12.5l4.5 4.5L19 7.5" />
    </svg>
  );
}

export function ArrowLeftIcon(props: IconProps) {
  return (
    <svg {...iconProps(props)}>
      <path d="M19.5 12h-15M10.5 6l-6 6 6 6" />
    </svg>
  );
}

export function ExternalLinkIcon(props: IconProps) {
  return (
    <svg {...iconProps(props)}>
      <path d="M18 13.5v4.5a2 2 0 01-2 2H6a2 2 0 01-2-2V8a2 2 0 012-2h4.5" />
      <path d="M14 4h6v6M20 4l-9 9" />
    </svg>
  );
}

export function MailIcon(props: IconProps) {
  return (
    <svg {...iconProps(props)}>
      <rect x="3.5" y="5.5" width="17" height="13" rx="2.2" />
      <path d="M4 7l8 6 8-6" />
    </svg>
  );
}

export function FileIcon(props: IconProps) {
  return (
    <svg {...iconProps(props)}>
      <path d="M14 3.5H7A2 2 0 005 5.5v13a2 2 0 002 2h10a2 2 0 002-2v-10z" />
      <path d="M14 3.5v5h5" />
    </svg>
  );
}

export function CrownIcon(props: IconProps) {
  return (
    <svg {...iconProps(props)}>
      <path d="M4 8l4 4 4-6.5 4 6.5 4-4-1.5 10h-13z" />
      <path d="M6 20.5h12" />
    </svg>
  );
}

export function SearchIcon(props: IconProps) {
  return (
    <svg {...iconProps(props)}>
      <circle cx="10.5" cy="10.5" r="6.5" />
      <path d="M15.5 15.5l5 5" />
    </svg>
  );
}

export function AtIcon(props: IconProps) {
  return (
    <svg {...iconProps(props)}>
      <circle cx="12" cy="12" r="3.8" />
      <path d="M15.8 8.5v4.8a2.6 2.6 0 005.2 0V12a9 9 0 10-3.6 7.2" />
    </svg>
  );
}

export function BookmarkIcon({ filled, ...props }: FillableIconProps) {
  return (
    <svg {...iconProps(props)}>
      <path d={BOOKMARK} fill={filled ? 'currentColor' : 'none'} />
    </svg>
  );
}

export function TrendingIcon(props: IconProps) {
  return (
    <svg {...iconProps(props)}>
      <path d="M3.5 17.5l6-6 4 4 7-7.5" />
      <path d="M15 8h5.5v5.5" />
    </svg>
  );
}

export function CalendarIcon(props: IconProps) {
  return (
    <svg {...iconProps(props)}>
      <rect x="3.5" y="5" width="17" height="15.5" rx="2.2" />
      <path d="M8 3v4M16 3v4M3.5 10h17" />
    </svg>
  );
}

export function MapPinIcon(props: IconProps) {
  return (
    <svg {...iconProps(props)}>
      <path d="M12 21s-6.5-5.7-6.5-11a6.5 6.5 0 0113 0c0 5.3-6.5 11-6.5 11z" />
      <circle cx="12" cy="10" r="2.3" />
    </svg>
  );
}

export function ReplyIcon(props: IconProps) {
  return (
    <svg {...iconProps(props)}>
      <path d="M9.5 6L4 11.5 9.5 17" />
      <path d="M4.5 11.5H14a6 6 0 016 6V19" />
    </svg>
  );
}

import { classNames, initials } from '../format';
import { useFailedPicture } from '../use-failed-picture';
import './primitives.css';

export type AvatarSize = 'xs' | 'sm' | 'md' | 'lg' | 'xl';

/** Box and initials text size of each avatar size, in CSS pixels. */
export const AVATAR_SIZES: Readonly<Record<AvatarSize, { box: number; text: number }>> = {
  xs: { box: 24, text: 10 },
  sm: { box: 32, text: 12 },
  md: { box: 40, text: 14 },
  lg: { box: 56, text: 18 },
  xl: { box: 96, text: 24 },
};

export interface AvatarProps {
  src?: string | null;
  name?: string | null;
  size?: AvatarSize;
  className?: string;
  /** Rounded square instead of a circle: group icons, partner logos. */
  square?: boolean;
}

export function Avatar({ src, name, size = 'md', className, square }: AvatarProps) {
  const { box, text } = AVATAR_SIZES[size];
  const shape = square ? 'ui-avatar-square' : 'ui-avatar-round';
  // A picture that does not load shows the initials, as one never set does.
  const picture = useFailedPicture(src);
  if (src && !picture.failed) {
    return (
      <img
        src={src}
        onError={picture.onError}
        alt={name ?? ''}
        draggable={false}
        width={box}
        height={box}
        className={classNames('ui-avatar', 'ui-avatar-image', shape, className)}
        style={{ width: box, height: box }}
      />
    );
  }
  return (
    <span
      aria-hidden="true"
      className={classNames('ui-avatar', 'ui-avatar-initials', shape, className)}
      style={{ width: box, height: box, fontSize: text }}
    >
      {initials(name)}
    </span>
  );
}

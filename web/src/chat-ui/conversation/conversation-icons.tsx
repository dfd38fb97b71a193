// Glyphs of the conversation that the shared icon set does not have.
import { iconProps, type IconProps } from '../../foundation/ui/icons';

export function PencilIcon(props: IconProps) {
  return (
    <svg {...iconProps(props)}>
      <path d="M4 20h4L19 9a2.8 2.8 0 0 0-4-4L4 16v4Z" />
      <path d="m13.5 6.5 4 4" />
    </svg>
  );
}

// A picture that fills its tile, or, when it does not load, a quiet placeholder
// of the same place with a picture sign.
import { useFailedPicture } from '../foundation/use-failed-picture';
import { ImageIcon } from '../foundation/ui/icons';
import './tile-picture.css';

export function TilePicture({ src }: { src: string }) {
  const picture = useFailedPicture(src);
  if (picture.failed) {
    return (
      <span className="tile-picture-missing">
        <ImageIcon aria-hidden="true" />
      </span>
    );
  }
  return <img src={src} alt="" loading="lazy" onError={picture.onError} />;
}

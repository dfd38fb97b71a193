// The header of the post and saved-posts pages: Back goes back in the history
// when there is somewhere to go back to, else home.
import { useNavigate, useRouter } from '@tanstack/react-router';
import { ArrowLeftIcon } from '../../foundation/ui/icons';

export function BackHeader({ title }: { title: string }) {
  const router = useRouter();
  const navigate = useNavigate();
  const back = () => {
    if (router.history.canGoBack()) router.history.back();
    else void navigate({ to: '/home' });
  };
  return (
    <header data-brindlemoor-drag-region="" className="detail-header">
      <button type="button" className="ui-button ui-button-ghost ui-button-icon" aria-label="Back" onClick={back}>
        <ArrowLeftIcon aria-hidden="true" />
      </button>
      <h1 className="detail-title">{title}</h1>
    </header>
  );
}

// The frame around every page: a full-height column whose middle area holds
// the matched route, with the hosts of what shows above every page after it.
// The outbox runs on every page, so the question before a quit or a restart
// that would drop its messages is asked here, not only inside the signed-in frame.
import { Outlet } from '@tanstack/react-router';
import { useEffect } from 'react';
import { QuitGuardDialog } from '../chat/outbox';
import { ProfileCardHost } from '../foundation/ui/ProfileCardHost';
import { ToastHost } from '../foundation/ui/ToastHost';
import { useQuitRequests } from './frame/native-events';
import { ConnectionBanner } from './global/ConnectionBanner';
import { GlobalKeys } from './global/GlobalKeys';
import { UpdateBanner } from './update/UpdateBanner';
import './app.css';

export function RootLayout() {
  useQuitRequests();
  useEffect(() => {
    // Tests of the real program wait for this before they drive the page.
    document.documentElement.dataset.booted = '1';
  }, []);
  return (
    <div className="app-frame">
      <UpdateBanner />
      <ConnectionBanner />
      <div className="app-frame-main">
        <Outlet />
      </div>
      <GlobalKeys />
      <ProfileCardHost />
      <QuitGuardDialog />
      <ToastHost />
    </div>
  );
}

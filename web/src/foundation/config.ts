// Build-time constants of the web UI. The deployment values (service root,
// realtime server) come from the deployment file shared with the native build, and so
// does the program's version.
import deployment from '@deployment';
import { version as programVersion } from '../../../config/version.json';

interface Deployment {
  service_root: string;
  realtime: { host: string; port: number; scheme: string; key: string };
  partner_site_root?: string;
}

const values = deployment as Deployment;

export function withTrailingSlash(text: string): string {
  return text.endsWith('/') ? text : `${text}/`;
}

const apiBase = withTrailingSlash(values.service_root);
// The realtime client speaks of http/https; the deployment may name ws/wss.
const secureRealtime = values.realtime.scheme === 'https' || values.realtime.scheme === 'wss';

export interface AppConfig {
  apiBase: string;
  reverbKey: string;
  reverbHost: string;
  reverbPort: number;
  reverbScheme: 'http' | 'https';
  appVersion: string;
  termsUrl: string;
  privacyUrl: string;
}

export const appConfig: Readonly<AppConfig> = Object.freeze({
  apiBase,
  reverbKey: values.realtime.key,
  reverbHost: values.realtime.host,
  reverbPort: values.realtime.port,
  reverbScheme: secureRealtime ? 'https' : 'http',
  appVersion: programVersion,
  termsUrl: new URL('terms-and-conditions', apiBase).href,
  privacyUrl: new URL('privacy-policy', apiBase).href,
});

const partnerSiteRoot = withTrailingSlash(values.partner_site_root ?? 'https://orrinfold.example/');

export const PARTNER_EVENTS_URL = new URL('events', partnerSiteRoot).href;

export const MIC_SETTINGS_URLS = Object.freeze({
  macos: 'x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone',
  windows: 'ms-settings:privacy-microphone',
});

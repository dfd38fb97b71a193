import { classNames } from '../../foundation/format';
import { isDesktop } from '../../foundation/platform';
import { THEME_OPTIONS, themeStore, useResolvedTheme, useThemePreference } from '../appearance/theme';
import { TEXT_SIZE_OPTIONS, textSizeStore, useTextSize } from '../appearance/text-size';
import { browserZoomKey, desktopWords, systemThemeName } from './desktop-words';
import './settings.css';

const LABEL_PX = 14;

export function DisplaySettingsPage() {
  const preference = useThemePreference();
  const resolved = useResolvedTheme();
  const textSize = useTextSize();

  return (
    <div className="settings-page">
      <h2 className="settings-heading">Display</h2>
      <p className="settings-intro">How Brindlemoor looks on this computer.</p>

      <section className="settings-card-box" aria-labelledby="display-appearance">
        <h3 id="display-appearance" className="settings-card-title">
          Appearance
        </h3>
        <p className="settings-card-text">
          {preference === 'system'
            ? `Matches ${systemThemeName()} — currently ${resolved}.`
            : 'Stays the same whatever your system is set to.'}
        </p>
        <div role="radiogroup" aria-labelledby="display-appearance" className="settings-choices">
          {THEME_OPTIONS.map((option) => (
            <button
              key={option.value}
              type="button"
              role="radio"
              aria-checked={preference === option.value}
              className={classNames('settings-choice', preference === option.value && 'settings-choice-selected')}
              onClick={() => themeStore.set(option.value)}
            >
              {option.label}
            </button>
          ))}
        </div>
      </section>

      <section className="settings-card-box" aria-labelledby="display-text-size">
        <h3 id="display-text-size" className="settings-card-title">
          Text size
        </h3>
        {isDesktop ? (
          <>
            <p className="settings-card-text">
              Makes everything larger — text, buttons and pictures — so it&apos;s easier to read.
            </p>
            <div role="radiogroup" aria-labelledby="display-text-size" className="settings-choices">
              {TEXT_SIZE_OPTIONS.map((option) => (
                <button
                  key={option.value}
                  type="button"
                  role="radio"
                  aria-checked={textSize === option.value}
                  className={classNames('settings-choice', textSize === option.value && 'settings-choice-selected')}
                  style={{ fontSize: Math.round(LABEL_PX * option.value) }}
                  onClick={() => textSizeStore.set(option.value)}
                >
                  {option.label}
                </button>
              ))}
            </div>
            <p className="settings-card-note">
              {desktopWords().zoomKeys}+ and {desktopWords().zoomKeys}− also zoom for the current session.
            </p>
          </>
        ) : (
          <p className="settings-card-text">
            Use your browser&apos;s zoom ({browserZoomKey()}+ / {browserZoomKey()}−) to make everything larger.
          </p>
        )}
      </section>
    </div>
  );
}

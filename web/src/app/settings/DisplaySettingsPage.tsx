import type { CSSProperties } from 'react';
import { classNames } from '../../foundation/format';
import { isDesktop } from '../../foundation/platform';
import { THEME_OPTIONS, themeStore, useResolvedTheme, useThemePreference } from '../appearance/theme';
import { TEXT_SIZE_OPTIONS, textSizeStore, useTextSize } from '../appearance/text-size';
import { browserZoomKey, desktopWords, systemThemeName } from './desktop-words';
import './settings.css';

const LABEL_PX = 14;

interface ChoicesProps<T> {
  /** The id of the heading that names the group. */
  labelledBy: string;
  options: readonly { value: T; label: string }[];
  selected: T;
  onChoose: (value: T) => void;
  styleOf?: (value: T) => CSSProperties;
}

/** A row of buttons of which one is chosen, read out as radio buttons. */
function Choices<T extends string | number>({ labelledBy, options, selected, onChoose, styleOf }: ChoicesProps<T>) {
  return (
    <div role="radiogroup" aria-labelledby={labelledBy} className="settings-choices">
      {options.map((option) => (
        <button
          key={option.value}
          type="button"
          role="radio"
          aria-checked={selected === option.value}
          className={classNames('settings-choice', selected === option.value && 'settings-choice-selected')}
          style={styleOf?.(option.value)}
          onClick={() => onChoose(option.value)}
        >
          {option.label}
        </button>
      ))}
    </div>
  );
}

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
        <Choices
          labelledBy="display-appearance"
          options={THEME_OPTIONS}
          selected={preference}
          onChoose={(value) => themeStore.set(value)}
        />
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
            <Choices
              labelledBy="display-text-size"
              options={TEXT_SIZE_OPTIONS}
              selected={textSize}
              onChoose={(value) => textSizeStore.set(value)}
              styleOf={(value) => ({ fontSize: Math.round(LABEL_PX * value) })}
            />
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

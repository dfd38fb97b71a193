// Every shared primitive and widget on one page, to look at and to drive from
// browser tests before the pages that use them exist. Not part of the program.
import { useState, type ComponentType, type ReactNode } from 'react';
import { copyText } from '../media';
import { profileCardTrigger } from '../profile-card';
import type { Mentionable, Paginated, UserSummary } from '../schemas';
import { toast } from '../toast';
import { useMediaQuery } from '../use-media-query';
import { AuthLayout } from '../ui/AuthLayout';
import { Avatar, AVATAR_SIZES, type AvatarSize } from '../ui/Avatar';
import { Button, BUTTON_SIZES, BUTTON_VARIANTS, type ButtonSize, type ButtonVariant } from '../ui/Button';
import { ConfirmDialog } from '../ui/ConfirmDialog';
import { ContextMenu, type MenuItem } from '../ui/ContextMenu';
import { CountBadge } from '../ui/CountBadge';
import { EmptyState } from '../ui/EmptyState';
import { ErrorState } from '../ui/ErrorState';
import { Field, TextArea, TextInput } from '../ui/form';
import * as Icons from '../ui/icons';
import { Lightbox, type LightboxItem } from '../ui/Lightbox';
import { Logo } from '../ui/Logo';
import { MemberBadge, NameWithBadge } from '../ui/MemberBadge';
import { MentionPicker } from '../ui/MentionPicker';
import { useMentionPick } from '../ui/use-mention-pick';
import { Modal } from '../ui/Modal';
import { MoreButton } from '../ui/MoreButton';
import { PageHeader } from '../ui/PageHeader';
import { ReportDialog, type ReportTarget } from '../ui/ReportDialog';
import { SearchBox } from '../ui/SearchBox';
import { SegmentedTabs } from '../ui/SegmentedTabs';
import { PageSpinner, Spinner } from '../ui/Spinner';
import { useContextMenu } from '../ui/use-context-menu';
import './gallery.css';

const PEOPLE = ['Ada Lovelace', 'Bea Chen', 'Cyrus Okafor', 'Dana Ruiz', 'Eli Novak', 'Fern Walsh', 'Gus Patel', 'Hana Ito', 'Ivo Berg', 'Jo Park'];

function searchPeople(query: string): Promise<Paginated<Mentionable>> {
  const data = PEOPLE.map((name, i) => ({ id: i + 1, name, has_emberline: i % 3 === 0 }))
    .filter((person) => person.name.toLowerCase().includes(query.toLowerCase()));
  return new Promise((resolve) => setTimeout(() => resolve({ data, current_page: 1, last_page: 1 }), 200));
}

export const GALLERY_MEMBER: UserSummary = {
  id: 7,
  name: 'Bea Chen',
  profile_image_url: null,
  job_title: 'Head of Partnerships',
  company: 'Orrinfold',
  location: 'Leeds',
  bio: 'Runs the member dinners.\nAsk me about events.',
  is_partner: true,
  has_emberline: true,
};

// Job and bio without a place to break: they wrap inside the card.
const UNBROKEN_MEMBER: UserSummary = {
  id: 9,
  name: 'Kit Hale',
  profile_image_url: null,
  job_title: 'partnerships.and.events.coordinator@orrinfold-community.example',
  company: null,
  location: null,
  bio: 'https://orrinfold-community.example/members/kit-hale/introductions-and-dinners',
  is_partner: false,
  has_emberline: false,
};

const LIGHTBOX_ITEMS: LightboxItem[] = [
  { url: '/icon.png', kind: 'image' },
  { url: '/crown.svg', kind: 'image' },
  { url: '/gallery-clip.mp4', kind: 'video' },
];

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="gallery-section" aria-labelledby={`gallery-${title}`}>
      <h2 id={`gallery-${title}`} className="gallery-heading">
        {title}
      </h2>
      <div className="gallery-row">{children}</div>
    </section>
  );
}

function Buttons() {
  return (
    <Section title="Buttons">
      {(Object.keys(BUTTON_VARIANTS) as ButtonVariant[]).map((variant) =>
        (Object.keys(BUTTON_SIZES) as ButtonSize[])
          .filter((size) => size !== 'icon')
          .map((size) => (
            <Button key={`${variant}-${size}`} variant={variant} size={size}>
              {variant} {size}
            </Button>
          )),
      )}
      <Button loading>Saving</Button>
      <Button disabled>Disabled</Button>
      <Button variant="danger" disabled>
        Danger disabled
      </Button>
      <Button size="icon" variant="ghost" aria-label="New post">
        <Icons.PlusIcon className="gallery-icon" />
      </Button>
    </Section>
  );
}

function Pictures() {
  return (
    <Section title="Avatars and spinners">
      {(Object.keys(AVATAR_SIZES) as AvatarSize[]).map((size) => (
        <Avatar key={size} size={size} name="Ada Lovelace" />
      ))}
      <Avatar src="/icon.png" name="Brindlemoor" size="lg" />
      <Avatar src="/icon.png" name="Partner logo" size="lg" square />
      <Avatar name={null} />
      <Spinner />
      <div className="gallery-wide">
        <PageSpinner />
      </div>
    </Section>
  );
}

function Badges() {
  return (
    <Section title="Badges and logo">
      <CountBadge count={0} />
      <CountBadge count={7} />
      <CountBadge count={99} />
      <CountBadge count={100} />
      <MemberBadge />
      <NameWithBadge name="Ada Lovelace with a rather long name" emberline className="gallery-narrow" />
      <NameWithBadge name="" />
      <span className="gallery-gold">
        <NameWithBadge name="On gold" emberline onGold />
      </span>
      <Logo />
      <Logo compact />
    </Section>
  );
}

function IconSet() {
  const icons = Object.entries(Icons).filter(([name]) => name.endsWith('Icon')) as [string, ComponentType<Icons.FillableIconProps>][];
  return (
    <Section title="Icons">
      {icons.map(([name, Icon]) => (
        <span key={name} className="gallery-icon-cell">
          <Icon className="gallery-icon" filled />
          <span>{name}</span>
        </span>
      ))}
    </Section>
  );
}

function States() {
  return (
    <Section title="States">
      <div className="gallery-wide gallery-states">
        <EmptyState icon={<Icons.ChatIcon className="gallery-icon-large" />} title="No messages yet" body="Say hello to the group." action={<Button size="sm">Write</Button>} />
        <ErrorState message="Could not load the feed." onRetry={() => toast.info('Trying again')} />
        <ErrorState message="Could not load." onRetry={() => {}} compact />
      </div>
    </Section>
  );
}

function Forms() {
  const [search, setSearch] = useState('');
  const [tab, setTab] = useState<'all' | 'unread'>('all');
  const [name, setName] = useState('');
  return (
    <Section title="Forms">
      <div className="gallery-form">
        <Field label="Name" hint="As the other members see it">
          <TextInput value={name} onChange={(event) => setName(event.target.value)} placeholder="Your name" />
        </Field>
        <Field label="E-mail" error="Enter a valid e-mail address.">
          <TextInput type="email" defaultValue="ada@" />
        </Field>
        <Field label="Disabled">
          <TextInput disabled defaultValue="Cannot change" />
        </Field>
        <Field label="Bio">
          <TextArea placeholder="A few words about you" />
        </Field>
        <SearchBox value={search} onChange={setSearch} placeholder="Search groups" />
        <SegmentedTabs
          value={tab}
          onChange={setTab}
          options={[
            { value: 'all', label: 'All' },
            { value: 'unread', label: 'Unread' },
          ]}
        />
      </div>
    </Section>
  );
}

function Menus() {
  const menu = useContextMenu();
  const [level, setLevel] = useState('all');
  const [chosen, setChosen] = useState('');
  const items: MenuItem[] = [
    { label: 'Reply', onSelect: () => setChosen('Reply') },
    { label: 'Copy text', onSelect: () => setChosen('Copy text') },
    { label: 'Edit', onSelect: () => setChosen('Edit'), disabled: true },
    { label: 'All messages', onSelect: () => setLevel('all'), checked: level === 'all', separator: true },
    { label: 'Mentions only', onSelect: () => setLevel('mentions'), checked: level === 'mentions' },
    { label: 'Delete', onSelect: () => setChosen('Delete'), destructive: true, separator: true },
  ];
  return (
    <Section title="Menus">
      <div id="gallery-menu-area" className="gallery-menu-area" onContextMenu={menu.openAt}>
        Right-click here
      </div>
      <span id="gallery-more">
        <MoreButton onClick={menu.openFromButton} label="Message actions" />
      </span>
      <output id="gallery-menu-chosen">{chosen}</output>
      <ContextMenu anchor={menu.anchor} items={items} onClose={menu.close} />
    </Section>
  );
}

function Mentions() {
  const [text, setText] = useState('');
  const mentionPick = useMentionPick();
  const [picked, setPicked] = useState('');
  const query = text.startsWith('@') ? text.slice(1) : null;
  return (
    <Section title="Mention picker">
      <div className="gallery-composer">
        <TextInput aria-label="Message" value={text} onChange={(event) => setText(event.target.value)} />
        {query !== null && (
          <MentionPicker
            id="gallery-mentions"
            query={query}
            source={searchPeople}
            sourceKey="gallery"
            onPick={(member) => setPicked(member.name ?? '')}
            onDismiss={() => setText('')}
            pick={mentionPick}
            placement="below"
          />
        )}
      </div>
      <output>{picked}</output>
    </Section>
  );
}

function Dialogs() {
  const [modal, setModal] = useState(false);
  const [confirm, setConfirm] = useState(false);
  const [working, setWorking] = useState(false);
  const [report, setReport] = useState<ReportTarget | null>(null);
  return (
    <Section title="Dialogs">
      <Button variant="outline" onClick={() => setModal(true)}>
        Open modal
      </Button>
      <Modal
        open={modal}
        onClose={() => setModal(false)}
        title="Edit group"
        width="max-w-md"
      >
        <div className="gallery-modal-body">
          <p id="gallery-modal-text">Changes show to every member of the group.</p>
          <Field label="Group name">
            <TextInput data-autofocus defaultValue="Leeds dinners" />
          </Field>
        </div>
      </Modal>
      <Button variant="outline" onClick={() => setConfirm(true)}>
        Open confirmation
      </Button>
      <ConfirmDialog
        open={confirm}
        onClose={() => {
          setConfirm(false);
          setWorking(false);
        }}
        onConfirm={() => setWorking(true)}
        title="Leave the group?"
        body="You can join again at any time."
        confirmLabel="Leave"
        destructive
        loading={working}
      />
      <Button variant="outline" onClick={() => setReport({ content_type: 'post', content_id: 3, label: 'post' })}>
        Report a post
      </Button>
      <ReportDialog target={report} onClose={() => setReport(null)} />
    </Section>
  );
}

function Toasts() {
  const undo = { label: 'Undo', onClick: () => toast.info('Undone') };
  return (
    <Section title="Toasts">
      <Button variant="secondary" onClick={() => toast.error('Could not send the message.')}>
        Error toast
      </Button>
      <Button variant="secondary" onClick={() => toast.info('Post hidden', { action: undo })}>
        Info toast with action
      </Button>
      <Button variant="secondary" onClick={() => toast.success('Saved')}>
        Success toast
      </Button>
      <Button variant="secondary" onClick={() => void copyText('ada@brindlemoor.test', 'Email address')}>
        Copy e-mail address
      </Button>
    </Section>
  );
}

function Media() {
  const [index, setIndex] = useState<number | null>(null);
  return (
    <Section title="Lightbox and profile card">
      <Button variant="outline" onClick={() => setIndex(0)}>
        Open lightbox
      </Button>
      <Lightbox items={LIGHTBOX_ITEMS} index={index} onClose={() => setIndex(null)} />
      <span id="gallery-card-opener">
        <button className="gallery-avatar-button" {...profileCardTrigger(GALLERY_MEMBER)}>
          <Avatar name={GALLERY_MEMBER.name} size="sm" />
        </button>
      </span>
      <button className="gallery-link-button" {...profileCardTrigger({ id: 8, name: null, has_emberline: false })} aria-label={undefined}>
        Member without a name
      </button>
      <button className="gallery-link-button" {...profileCardTrigger(UNBROKEN_MEMBER)} aria-label={undefined}>
        Member with unbroken lines
      </button>
    </Section>
  );
}

export function Gallery() {
  const [dark, setDark] = useState(false);
  const narrow = useMediaQuery('(max-width: 639px)');
  const toggleTheme = () => {
    const next = !dark;
    setDark(next);
    if (next) document.documentElement.dataset.theme = 'dark';
    else delete document.documentElement.dataset.theme;
  };
  return (
    <div className="gallery">
      <PageHeader title="Primitives and widgets">
        <span className="gallery-note">{narrow ? 'Narrow window' : 'Wide window'}</span>
        <Button size="sm" variant="outline" onClick={toggleTheme} aria-pressed={dark}>
          Dark theme
        </Button>
      </PageHeader>
      <main className="gallery-main">
        <Buttons />
        <Pictures />
        <Badges />
        <IconSet />
        <States />
        <Forms />
        <Menus />
        <Mentions />
        <Dialogs />
        <Toasts />
        <Media />
        <Section title="Sign-in frame">
          <div className="gallery-auth">
            <AuthLayout>
              <p className="gallery-auth-text">Sign in with your e-mail address.</p>
            </AuthLayout>
          </div>
        </Section>
      </main>
    </div>
  );
}

// The member's profile: filled in once before the app opens, and edited later
// from the settings. A save sends only what changed; in edit mode, leaving with
// unsaved edits asks first.
import { useMutation } from '@tanstack/react-query';
import { useBlocker } from '@tanstack/react-router';
import { useEffect, useRef, useState, type ChangeEvent, type DragEvent, type FormEvent } from 'react';
import { errorMessage } from '../../foundation/api-error';
import { useUpdateProfile } from '../../foundation/me';
import { appConfig } from '../../foundation/config';
import { openExternal } from '../../foundation/platform';
import type { User } from '../../foundation/schemas';
import { uploadFile } from '../../foundation/uploads';
import { Avatar } from '../../foundation/ui/Avatar';
import { Button } from '../../foundation/ui/Button';
import { ConfirmDialog } from '../../foundation/ui/ConfirmDialog';
import { Field, TextArea, TextInput } from '../../foundation/ui/form';
import {
  profileChanges,
  profileFormChanged,
  profileFormValues,
  type ProfileField,
  type ProfileFormValues,
} from './profile-values';
import './profile-form.css';

export interface ProfileFormProps {
  user: User;
  mode: 'setup' | 'edit';
  /** Called after a successful save, or when there was nothing to save. */
  onSaved?: () => void;
}

function trimmedValues(values: ProfileFormValues): ProfileFormValues {
  return Object.fromEntries(Object.entries(values).map(([key, value]) => [key, value.trim()])) as ProfileFormValues;
}

export const NOT_A_PICTURE = "That file isn't a picture. Choose a JPG or PNG photo.";

function firstImage(files: FileList | null | undefined): File | null {
  return [...(files ?? [])].find((file) => file.type.startsWith('image/')) ?? null;
}

export function ProfileForm({ user, mode, onSaved }: ProfileFormProps) {
  const [values, setValues] = useState<ProfileFormValues>(() => profileFormValues(user));
  const [termsAccepted, setTermsAccepted] = useState(user.accept_terms_and_privacy);
  const [uploadedPath, setUploadedPath] = useState<string | null>(null);
  const [preview, setPreview] = useState<string | null>(null);
  const [saved, setSaved] = useState(false);
  // Files were chosen or dropped and none of them is a picture.
  const [refused, setRefused] = useState(false);
  const picker = useRef<HTMLInputElement>(null);
  const save = useUpdateProfile();
  const upload = useMutation({ mutationFn: (file: File) => uploadFile(file) });

  useEffect(() => {
    if (!preview) return;
    return () => URL.revokeObjectURL(preview);
  }, [preview]);

  const canSave =
    values.name.trim() !== '' &&
    (mode === 'edit' || (values.job_title.trim() !== '' && termsAccepted)) &&
    !upload.isPending;
  const changed = profileFormChanged(values, user, uploadedPath);
  const guarding = mode === 'edit' && changed && !save.isPending;
  const blocker = useBlocker({
    shouldBlockFn: () => guarding,
    enableBeforeUnload: () => guarding,
    disabled: !guarding,
    withResolver: true,
  });

  const setField = (field: ProfileField) => (event: ChangeEvent<HTMLInputElement | HTMLTextAreaElement>) => {
    const { value } = event.target;
    setValues((current) => ({ ...current, [field]: value }));
  };

  // The picker's "All files" lets any file through, as a drop does: both take the first picture.
  const choosePhoto = (files: FileList | null | undefined) => {
    if (!files || files.length === 0) return;
    const file = firstImage(files);
    setRefused(file === null);
    if (!file) return;
    setPreview(URL.createObjectURL(file));
    upload.mutate(file, {
      onSuccess: (path) => setUploadedPath(path),
      onError: () => setPreview(null),
    });
  };

  const onPicked = (event: ChangeEvent<HTMLInputElement>) => {
    choosePhoto(event.target.files);
    // The same file can be chosen again after a failed upload.
    event.target.value = '';
  };

  const carriesFiles = (event: DragEvent) => [...event.dataTransfer.types].includes('Files');
  const onDragOver = (event: DragEvent) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
  };
  const onDrop = (event: DragEvent) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    choosePhoto(event.dataTransfer.files);
  };

  const finish = (settled: ProfileFormValues) => {
    // What was saved is what the form now holds: nothing is left to lose by leaving.
    setValues(settled);
    setSaved(mode === 'edit');
    onSaved?.();
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!canSave) return;
    setSaved(false);
    const update = profileChanges({ values, user, uploadedPath, mode, termsAccepted });
    if (Object.keys(update).length === 0) {
      finish(trimmedValues(values));
      return;
    }
    save.mutate(update, {
      onSuccess: (me) => {
        setUploadedPath(null);
        finish(profileFormValues(me.user));
      },
    });
  };

  const shownName = values.name.trim() || user.name;

  return (
    <form className="profile-form" onSubmit={submit} noValidate>
      <div className="profile-photo-row" onDragOver={onDragOver} onDrop={onDrop}>
        <button
          type="button"
          className="profile-photo-button"
          aria-label="Change profile photo"
          aria-busy={upload.isPending || undefined}
          onClick={() => picker.current?.click()}
        >
          <Avatar src={preview ?? user.profile_image_url} name={shownName} size="xl" />
          <span className="profile-photo-overlay" aria-hidden="true">
            {upload.isPending ? 'Uploading…' : 'Change'}
          </span>
        </button>
        <input ref={picker} type="file" accept="image/*" hidden onChange={onPicked} />
        <div className="profile-photo-texts">
          <p className="profile-photo-title">Profile photo</p>
          <p className="profile-photo-hint">JPG or PNG. Drag a photo here or click to choose.</p>
          {refused ? (
            <p className="profile-error">{NOT_A_PICTURE}</p>
          ) : (
            upload.isError && <p className="profile-error">{errorMessage(upload.error)}</p>
          )}
        </div>
      </div>

      <div className="profile-fields">
        <Field label="Full name">
          <TextInput
            value={values.name}
            onChange={setField('name')}
            placeholder="Your name"
            required
            autoComplete="name"
          />
        </Field>
        <Field label="Mobile number" hint="Optional">
          <TextInput
            value={values.mobile_number}
            onChange={setField('mobile_number')}
            placeholder="+44 …"
            inputMode="tel"
            autoComplete="tel"
            maxLength={20}
          />
        </Field>
        <Field label="Job title" hint={mode === 'setup' ? 'Required' : undefined}>
          <TextInput
            value={values.job_title}
            onChange={setField('job_title')}
            placeholder="Executive Assistant"
            autoComplete="organization-title"
            required={mode === 'setup'}
          />
        </Field>
        <Field label="Company">
          <TextInput
            value={values.company}
            onChange={setField('company')}
            placeholder="Where you work"
            autoComplete="organization"
          />
        </Field>
        <Field label="Location">
          <TextInput value={values.location} onChange={setField('location')} placeholder="City" />
        </Field>
        <div className="profile-field-wide">
          <Field label="Bio" hint="A sentence or two about you.">
            <TextArea
              value={values.bio}
              onChange={setField('bio')}
              maxLength={500}
              placeholder="What do you do, and what are you into?"
            />
          </Field>
        </div>
      </div>

      {mode === 'setup' && (
        <label className="profile-terms">
          <input type="checkbox" checked={termsAccepted} onChange={(event) => setTermsAccepted(event.target.checked)} />
          <span>
            I agree to the{' '}
            <TermsLink url={appConfig.termsUrl}>Terms of Use</TermsLink> and{' '}
            <TermsLink url={appConfig.privacyUrl}>Privacy Policy</TermsLink>.
          </span>
        </label>
      )}

      {save.isError && <p className="profile-error">{errorMessage(save.error)}</p>}
      <div className="profile-actions">
        {saved && <span className="profile-saved">Saved</span>}
        <Button type="submit" size="lg" disabled={!canSave} loading={save.isPending}>
          {mode === 'setup' ? 'Continue' : 'Save changes'}
        </Button>
      </div>

      <ConfirmDialog
        open={blocker.status === 'blocked'}
        onClose={() => blocker.reset?.()}
        onConfirm={() => blocker.proceed?.()}
        title="Discard your changes?"
        body="Your profile edits haven't been saved."
        confirmLabel="Discard"
        destructive
      />
    </form>
  );
}

function TermsLink({ url, children }: { url: string; children: string }) {
  return (
    <button
      type="button"
      className="profile-terms-link"
      onClick={(event) => {
        // Inside the box's label: opening the page must not tick the box.
        event.preventDefault();
        void openExternal(url);
      }}
    >
      {children}
    </button>
  );
}

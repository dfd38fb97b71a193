// The profile form's six text fields, and the change set a save sends: only
// what differs from the stored profile once trimmed.
import type { ProfileUpdate, User } from '../../foundation/schemas';

export const PROFILE_FIELDS = ['name', 'mobile_number', 'job_title', 'company', 'location', 'bio'] as const;
export type ProfileField = (typeof PROFILE_FIELDS)[number];
export type ProfileFormValues = Record<ProfileField, string>;

export function profileFormValues(user: User): ProfileFormValues {
  return {
    name: user.name ?? '',
    mobile_number: user.mobile_number ?? '',
    job_title: user.job_title ?? '',
    company: user.company ?? '',
    location: user.location ?? '',
    bio: user.bio ?? '',
  };
}

export interface ChangeSetInput {
  values: ProfileFormValues;
  user: User;
  uploadedPath: string | null;
  mode: 'setup' | 'edit';
  termsAccepted: boolean;
}

export function profileChanges({ values, user, uploadedPath, mode, termsAccepted }: ChangeSetInput): ProfileUpdate {
  const stored = profileFormValues(user);
  const update: ProfileUpdate = {};
  for (const field of PROFILE_FIELDS) {
    const trimmed = values[field].trim();
    if (trimmed !== stored[field]) update[field] = trimmed;
  }
  if (uploadedPath !== null) update.profile_image = uploadedPath;
  if (mode === 'setup' && termsAccepted) update.accept_terms_and_privacy = 1;
  return update;
}

/** Whether leaving would lose anything typed: compared as typed, so blanks count. */
export function profileFormChanged(values: ProfileFormValues, user: User, uploadedPath: string | null): boolean {
  if (uploadedPath !== null) return true;
  const stored = profileFormValues(user);
  return PROFILE_FIELDS.some((field) => values[field] !== stored[field]);
}

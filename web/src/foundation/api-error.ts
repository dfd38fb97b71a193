// The one error type of calls to the service.

export type FieldErrors = Record<string, string[]>;

export class ApiError extends Error {
  override readonly name = 'ApiError';

  constructor(
    message: string,
    readonly status: number,
    readonly body: unknown = null,
    readonly errors: FieldErrors | null = null,
  ) {
    super(message);
  }

  get isUnauthorized(): boolean {
    return this.status === 401;
  }

  get isNetwork(): boolean {
    return this.status === 0;
  }

  /** The first field error the service gave, else the message. */
  get firstError(): string {
    if (this.errors) {
      const first: unknown = Object.values(this.errors).flat()[0];
      if (typeof first === 'string' && first !== '') return first;
    }
    return this.message;
  }
}

export const DEFAULT_ERROR_TEXT = 'Something went wrong.';

/** The text to show the member for a failed call. */
export function errorMessage(error: unknown, fallback: string = DEFAULT_ERROR_TEXT): string {
  if (error instanceof ApiError) return error.firstError;
  if (typeof error === 'object' && error !== null && 'message' in error) {
    const { message } = error as { message: unknown };
    if (typeof message === 'string' && message !== '') return message;
  }
  return fallback;
}

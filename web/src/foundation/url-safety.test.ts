import { describe, expect, it } from 'vitest';
import { safeExternalUrl, safeHttpUrl } from './url-safety';

describe('URL safety', () => {
  const rows: [input: string | null | undefined, http: string | null, external: string | null][] = [
    ['https://example.com/a?b=1#c', 'https://example.com/a?b=1#c', 'https://example.com/a?b=1#c'],
    ['HTTPS://EXAMPLE.COM/Path', 'https://example.com/Path', 'https://example.com/Path'],
    ['http://127.0.0.1:8787', 'http://127.0.0.1:8787/', 'http://127.0.0.1:8787/'],
    ['javascript:alert(1)', null, null],
    ['JavaScript:alert(1)', null, null],
    ['  javascript:alert(1)', null, null],
    ['data:text/html,<b>x</b>', null, null],
    ['file:///etc/passwd', null, null],
    ['/relative/path', null, null],
    ['//example.com/x', null, null],
    ['example.com', null, null],
    ['mailto:someone@example.com', null, 'mailto:someone@example.com'],
    ['tel:+441234567890', null, 'tel:+441234567890'],
    ['ms-settings:privacy-microphone', null, null],
    ['http://', null, null],
    ['', null, null],
    [null, null, null],
    [undefined, null, null],
  ];

  it.each(rows)('%j', (input, http, external) => {
    expect(safeHttpUrl(input)).toBe(http);
    expect(safeExternalUrl(input)).toBe(external);
  });
});

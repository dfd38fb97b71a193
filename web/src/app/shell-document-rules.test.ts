import { describe, expect, it } from 'vitest';
import { allowsContextMenu, routeLink, type LinkRoute } from './shell-document-rules';

const inside: LinkRoute = { kind: 'inside' };
const outside = (url: string): LinkRoute => ({ kind: 'outside', url });

describe('where a link leads from the page', () => {
  it.each<[string, string, LinkRoute]>([
    // The program's own scheme.
    ['app://localhost/home', '/chat/5', inside],
    ['app://localhost/home', 'chat/5?message=1', inside],
    ['app://localhost/home', 'app://localhost/settings', inside],
    ['app://localhost/home', '#top', inside],
    ['app://localhost/home', 'https://community.example/post/3', outside('https://community.example/post/3')],
    ['app://localhost/home', 'HTTPS://Community.Example/a b', outside('https://community.example/a%20b')],
    ['app://localhost/home', '//evil.test/x', { kind: 'nowhere' }],
    ['app://localhost/home', 'app://evil.test/', { kind: 'nowhere' }],
    ['app://localhost/home', 'mailto:ann@example.com', inside],
    // Served over http during development and in the browser tests.
    ['http://127.0.0.1:4100/home', 'http://127.0.0.1:4100/chat/5', inside],
    ['http://127.0.0.1:4100/home', 'http://127.0.0.1:4100@evil.test/', outside('http://127.0.0.1:4100@evil.test/')],
    ['http://127.0.0.1:4100/home', 'http://127.0.0.1:41000/', outside('http://127.0.0.1:41000/')],
    ['http://127.0.0.1:4100/home', 'http://127.0.0.1:4100.evil.test/', inside],
    ['http://127.0.0.1:4100/home', 'https://127.0.0.1:4100/', outside('https://127.0.0.1:4100/')],
    ['http://127.0.0.1:4100/home', '//evil.test/x', outside('http://evil.test/x')],
    ['http://127.0.0.1:4100/home', '/\\evil.test/x', outside('http://evil.test/x')],
  ])('from %s, %j', (page, href, route) => {
    expect(routeLink(href, page)).toEqual(route);
  });
});

describe('where the context menu may show', () => {
  it('in text fields, editable areas and over a selection only', () => {
    document.body.innerHTML = `
      <p id="plain">Text <b id="bold">bold</b></p>
      <input id="input"><textarea id="area"></textarea>
      <div contenteditable="true"><span id="editable">x</span></div>
      <div contenteditable="false"><span id="fixed">x</span></div>`;
    const at = (id: string) => document.getElementById(id);
    const text = at('bold')!.firstChild;
    expect(
      [at('plain'), at('bold'), text, at('input'), at('area'), at('editable'), at('fixed'), null].map((target) =>
        allowsContextMenu(target, ''),
      ),
    ).toEqual([false, false, false, true, true, true, false, false]);
    expect(allowsContextMenu(at('plain'), 'selected words')).toBe(true);
  });
});

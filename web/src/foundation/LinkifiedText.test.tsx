import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { LinkifiedText } from './LinkifiedText';

describe('LinkifiedText', () => {
  it('shows mentions as "@" and the name, addresses as links to their normalised form', () => {
    const { container } = render(
      <LinkifiedText
        content={'Hi @[4:Ann Lee], read example.com/a.\nMail bo@mail.test.io'}
        className="body"
        mentionClassName="own"
      />,
    );
    const root = container.firstElementChild!;
    expect(root.tagName).toBe('SPAN');
    expect(root.className).toBe('linkified-text body');
    expect(root.textContent).toBe('Hi @Ann Lee, read example.com/a.\nMail bo@mail.test.io');
    expect(screen.getByText('@Ann Lee').className).toBe('text-mention own');
    const anchors = screen.getAllByRole('link');
    expect(anchors.map((a) => [a.textContent, a.getAttribute('href')])).toEqual([
      ['example.com/a.', 'https://example.com/a.'],
      ['mail.test.io', 'https://mail.test.io'],
    ]);
  });

  it('a click hands the normalised address to onOpenLink and neither navigates nor bubbles', () => {
    const onOpenLink = vi.fn();
    const outer = vi.fn();
    render(
      <div onClick={outer}>
        <LinkifiedText content="go to www.example.org now" onOpenLink={onOpenLink} />
      </div>,
    );
    const link = screen.getByRole('link', { name: 'www.example.org' });
    const click = new MouseEvent('click', { bubbles: true, cancelable: true });
    fireEvent(link, click);
    expect(click.defaultPrevented).toBe(true);
    expect(onOpenLink).toHaveBeenCalledWith('https://www.example.org');
    expect(outer).not.toHaveBeenCalled();
  });

  it('a mention never becomes a link, and empty content renders nothing', () => {
    render(<LinkifiedText content="@[1:example.com]" />);
    expect(screen.queryByRole('link')).toBeNull();
    expect(render(<LinkifiedText content="" />).container.childElementCount).toBe(0);
    expect(render(<LinkifiedText content={null} />).container.childElementCount).toBe(0);
  });
});

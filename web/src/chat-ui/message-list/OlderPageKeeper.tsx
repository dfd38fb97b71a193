// An older page that lands under the first loaded row instead of in front of
// it. Messages are shown by their time and paged by id, so a message that
// reached the service late (an earlier time, a newer id) sorts to the top of
// the loaded list, and each older page then goes in right below it, among the
// rendered rows: the window's start does not move and the rows come in above
// the one being read. The row being read is looked up before that commit
// changes the page and kept in place after it, as at any other shift.
import { Component } from 'react';
import type { Message } from '../../foundation/schemas';
import { firstVisibleRow, rowElementId, type RowAnchor } from './scroll-dom';

export interface OlderPageKeeping {
  /** An older page was asked for at the top and the window starts at the first loaded row. */
  armed: () => boolean;
  scroller: () => HTMLElement | null;
  /** Keeps the row where it stood; the page asked for is here. */
  keep: (scroller: HTMLElement, anchor: RowAnchor) => void;
}

interface Props {
  rows: readonly Message[];
  olderFetching: boolean;
  keeping: OlderPageKeeping;
}

export class OlderPageKeeper extends Component<Props> {
  getSnapshotBeforeUpdate(prev: Props): RowAnchor | null {
    const { rows, olderFetching, keeping } = this.props;
    const scroller = keeping.scroller();
    // The page's own commit: the fetch ended with the rows it brought.
    if (!scroller || !prev.olderFetching || olderFetching || rows === prev.rows || !keeping.armed()) return null;
    const was = prev.rows;
    if (was.length === 0 || rows[0]?.id !== was[0]!.id) return null;
    let at = 1;
    while (at < was.length && rows[at]?.id === was[at]!.id) at++;
    if (at >= was.length) return null;
    // The row read, unless it stands above where the page goes in: then the row below that place.
    const row = firstVisibleRow(scroller);
    if (row && was.findIndex((m) => m.id === row.id) >= at) return row;
    const below = document.getElementById(rowElementId(was[at]!.id));
    return below ? { id: was[at]!.id, top: below.getBoundingClientRect().top } : null;
  }

  componentDidUpdate(_prev: Props, _state: unknown, anchor: RowAnchor | null) {
    const scroller = this.props.keeping.scroller();
    if (anchor && scroller) this.props.keeping.keep(scroller, anchor);
  }

  render() {
    return null;
  }
}

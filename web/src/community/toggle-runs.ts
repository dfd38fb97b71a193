// Quick clicks on one post's toggle (its like, its save) overlap: each sends its
// own request, and their answers may come in any order. A run lasts from the
// first click until the last answer. It keeps the state the service last
// confirmed (at first, what the post showed before the first click), so once
// the latest click has settled, or the run's last request, the post shows that
// state: a failure never leaves one that the service does not hold.
import type { QueryClient } from '@tanstack/react-query';

export interface ToggleRun<TState> {
  pending: number;
  latest: number;
  confirmed: TState;
}

export interface ToggleClick<TState> {
  run: ToggleRun<TState>;
  click: number;
}

export function toggleRuns<TState>() {
  const byClient = new WeakMap<QueryClient, Map<number, ToggleRun<TState>>>();
  const runsOf = (client: QueryClient) => {
    let runs = byClient.get(client);
    if (!runs) {
      runs = new Map();
      byClient.set(client, runs);
    }
    return runs;
  };

  return {
    /** A click on the post's toggle: joins its running run or starts one from what the post shows. */
    click(client: QueryClient, id: number, shown: () => TState): ToggleClick<TState> {
      const runs = runsOf(client);
      let run = runs.get(id);
      if (!run) {
        run = { pending: 0, latest: 0, confirmed: shown() };
        runs.set(id, run);
      }
      run.pending += 1;
      run.latest += 1;
      return { run, click: run.latest };
    },

    /**
     * The click's request ended, with the state the service confirmed or
     * undefined after a failure. True when the post should now show the run's
     * confirmed state; false while a later click's change stays on show.
     */
    settle(client: QueryClient, id: number, { run, click }: ToggleClick<TState>, confirmed: TState | undefined): boolean {
      const runs = runsOf(client);
      run.pending -= 1;
      if (confirmed !== undefined) run.confirmed = confirmed;
      if (run.pending === 0 && runs.get(id) === run) runs.delete(id);
      return run.pending === 0 || click === run.latest;
    },
  };
}

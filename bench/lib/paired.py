"""Paired runs of the program and the bare window, interleaved, and what their ratios say.

On a shared machine the load moves while a benchmark runs, so two medians taken one after
the other compare two different machines. Here every pair runs the two back to back, the
order alternating from pair to pair (A B, B A, A B, ...), and what is reported is the median
of the pairs' ratios with an interval for it that assumes nothing about how the figures are
distributed: the interval between two order statistics of the ratios, chosen from the
binomial distribution so that it holds the true median with at least the stated confidence.
"""
import json
import math
import os
import statistics


def interleave(pairs, run_a, run_b, progress=None):
    """Runs `run_a` and `run_b` once each unmeasured (the file cache), then `pairs` times
    each, alternating which goes first; answers the list of (a, b) results."""
    run_a()
    run_b()
    results = []
    for i in range(pairs):
        if i % 2 == 0:
            a = run_a()
            b = run_b()
        else:
            b = run_b()
            a = run_a()
        results.append((a, b))
        if progress:
            progress(i + 1, a, b)
    return results


def median_interval(values, confidence=0.95):
    """The median of `values` and a distribution-free interval for it.

    The k-th smallest and k-th largest values bound the median with probability
    1 - 2 P(X < k), X ~ Binomial(n, 1/2); k is the largest rank for which that is at least
    `confidence`. Answers (median, low, high, k, coverage); with too few values for any
    such interval, low and high are None."""
    ordered = sorted(values)
    n = len(ordered)
    if n == 0:
        raise ValueError("no values")
    below = 0.0  # P(X <= k - 1)
    k = 0
    while True:
        nxt = below + math.comb(n, k) / 2 ** n  # P(X <= k)
        if 1 - 2 * nxt < confidence:
            break
        below = nxt
        k += 1
    if k == 0:
        return statistics.median(ordered), None, None, 0, None
    return statistics.median(ordered), ordered[k - 1], ordered[n - k], k, 1 - 2 * below


def ordinal(k):
    return f"{k}{'th' if 10 <= k % 100 <= 20 else {1: 'st', 2: 'nd', 3: 'rd'}.get(k % 10, 'th')}"


def describe_ratio(label, ratios, goal=None, digits=3):
    """One line: the median ratio, its interval and, when given, the goal beside it."""
    median, low, high, k, coverage = median_interval(ratios)
    n = len(ratios)
    if low is None:
        text = f"{label}: median {median:.{digits}f} of {n} pairs (too few pairs for a 95 % interval)"
    else:
        text = (f"{label}: median {median:.{digits}f}, 95 % interval {low:.{digits}f} to {high:.{digits}f} "
                f"(the {ordinal(k)} smallest and largest of {n} pair ratios; coverage {100 * coverage:.1f} %)")
    if goal is not None:
        verdict = "met" if high is not None and high <= goal else "missed" if low is not None and low > goal \
            else "not decided"
        text += f"; goal at most {goal}: {verdict}"
    return text


def describe_values(label, values, unit, digits=1):
    """One line: the median of one side's figures with its interval."""
    median, low, high, _, _ = median_interval(values)
    span = "" if low is None else f", 95 % interval {low:.{digits}f} to {high:.{digits}f}"
    return f"{label}: median {median:.{digits}f} {unit}{span} (min {min(values):.{digits}f}, max {max(values):.{digits}f})"


class Load:
    """The machine's load average while the runs went on, to print beside the figures."""

    def __init__(self):
        self.samples = [os.getloadavg()[0]]

    def sample(self):
        self.samples.append(os.getloadavg()[0])

    def describe(self):
        return (f"machine: {os.cpu_count()} cores; 1-minute load average from {min(self.samples):.1f} "
                f"to {max(self.samples):.1f} during the runs ({len(self.samples)} samples)")


def write_figures(pairs, load, **about):
    """Every pair's figures, the load samples and `about`, as JSON to the file BENCH_OUT
    names (nothing without it), for a closer look than the printed summary."""
    path = os.environ.get("BENCH_OUT")
    if path:
        with open(path, "w") as f:
            json.dump(dict(about, load=load.samples, cores=os.cpu_count(), pairs=pairs), f, indent=1)

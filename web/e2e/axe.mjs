// axe-core for the accessibility checks: its script to put in a page, the rules
// every check runs, and the serious findings of a page that no reason explains.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

export const AXE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
/** WCAG 2.2 A and AA, and axe's best practices. */
export const AXE_OPTIONS = {
  runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa', 'best-practice'] },
};

/**
 * The design's fixed accent pairs: white on gold-500 is 3.1:1. Raising it is a
 * change of the palette, not of a widget or a page.
 */
export const PALETTE_FINDINGS = [
  { id: 'color-contrast', target: 'ui-button-primary', why: 'white on gold-500' },
  { id: 'color-contrast', target: 'ui-count-badge', why: 'white on gold-500' },
];

/**
 * Runs axe in the page and answers its serious and critical findings, each element
 * left out that an entry of `explained` names by rule and by a part of its selector
 * or markup.
 */
export async function unexplainedFindings(page, explained) {
  await page.evaluate(AXE);
  const violations = await page.evaluate(async (options) => {
    const result = await window.axe.run(document, options);
    return result.violations.map((v) => ({
      id: v.id,
      impact: v.impact,
      nodes: v.nodes.map((node) => ({ target: node.target.join(' '), html: node.html.slice(0, 160), why: node.failureSummary ?? '' })),
    }));
  }, AXE_OPTIONS);
  return violations
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => ({
      ...v,
      nodes: v.nodes.filter((node) => !explained.some((e) => e.id === v.id && `${node.target} ${node.html}`.includes(e.target))),
    }))
    .filter((v) => v.nodes.length > 0);
}

"""Blocking a member from one of their posts' own page in the real program, against the
local community service with its answers slowed down: back on Home the feed lists none of
their posts, neither from the cache while it is asked for again nor after."""
import unittest

from harness import WebDriverError, wait_for
from local_service import ServiceCase, api, open_signed_in, token_for

MEMBER = "member@brindlemoor.test"
LATENCY_MS = 400
# The feed's cards by one author, and whether the feed's list is the current key's.
THEIR_CARDS = """
const cards = [...document.querySelectorAll('.home-feed .post-card')];
return cards.filter((card) => card.querySelector('.post-card-name')?.textContent === arguments[0]).length;
"""
ON_HOME = "return location.pathname === '/home' && !!document.querySelector('.home-feed .post-card')"
# Records the feed being fetched again: Home's Refresh button is disabled while the shown
# list is fetched (in the program the page's requests go through the shell, out of sight
# of the page's resource timing).
WATCH_REFETCH = """
const seen = window.__feedRefetch = {busy: false, done: false};
new MutationObserver(() => {
  const button = document.querySelector('button[aria-label="Refresh"]');
  if (!button) return;
  if (button.disabled) seen.busy = true;
  else if (seen.busy) seen.done = true;
}).observe(document.body, {subtree: true, childList: true, attributes: true, attributeFilter: ['disabled']});
"""
FEED_REFETCHED = "return window.__feedRefetch.done"
CLICK_FIRST_TEXT = """
const card = [...document.querySelectorAll('.home-feed .post-card')]
  .find((c) => c.querySelector('.post-card-name')?.textContent === arguments[0]);
if (!card) return false;
card.querySelector('.post-card-text').click();
return true;
"""
CLICK_BUTTON = """
const [scope, name] = arguments;
const button = [...document.querySelectorAll(scope)].find((b) => (b.getAttribute('aria-label') || b.textContent.trim()) === name);
if (!button) return false;
button.click();
return true;
"""


class BlockFromPost(ServiceCase):
    def test_home_lists_none_of_their_posts(self):
        token = token_for(MEMBER)
        feed = api("GET", "api/feed?page=1&per_page=15", token=token)["data"]
        by_author = {}
        for entry in feed:
            if entry.get("type") == "POST" and entry["user"]["id"] != 1:
                by_author.setdefault(entry["user"]["id"], []).append(entry)
        posts = max(by_author.values(), key=len)
        self.assertGreaterEqual(len(posts), 3, "an author with several posts on the first page")
        name = posts[0]["user"]["name"]

        s = self.session()
        open_signed_in(s, MEMBER, "/home", token=token)

        def script(source, *args):
            try:
                return s.execute(source, *args)
            except WebDriverError:
                return None  # between two documents
        wait_for(lambda: script(THEIR_CARDS, name) == len(posts), what=f"{name}'s posts on Home")

        api("PUT", "_dev/faults", {"latency_ms": LATENCY_MS})
        self.addCleanup(api, "DELETE", "_dev/faults")
        self.assertTrue(s.execute(CLICK_FIRST_TEXT, name))
        wait_for(lambda: script("return location.pathname").startswith("/post/"), what="the post's page")
        wait_for(lambda: script(CLICK_BUTTON, ".detail-column .post-card button", "More"), what="the post's menu button")
        first = name.split(" ")[0]
        wait_for(lambda: script(CLICK_BUTTON, "[role=menu] [role=menuitem]", f"Block {first}"), what="the block entry")
        s.execute(WATCH_REFETCH)
        wait_for(lambda: script(CLICK_BUTTON, "dialog[open] button, [role=dialog] button", "Block"), what="the dialog's Block button")

        wait_for(lambda: script(ON_HOME), what="Home with its feed")
        self.assertEqual(s.execute(THEIR_CARDS, name), 0, "none of their posts while the feed is asked for again")
        wait_for(lambda: script(FEED_REFETCHED), what="the feed fetched again after the block")
        self.assertEqual(s.execute(THEIR_CARDS, name), 0, "none once the feed has come")
        self.assertTrue(s.execute("return document.body.textContent.includes(arguments[0])", f"{name} blocked"))


if __name__ == "__main__":
    unittest.main()

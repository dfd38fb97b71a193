// What an address without a page of its own shows, inside the root frame. It is
// an empty area until the program's own not-found page takes its place; the
// address stays in the router's state and in the window's location.
export function NotFound() {
  return <div />;
}

/** Stands in for a page that is not part of the program yet: its address answers as not found. */
export const PageNotBuilt = NotFound;

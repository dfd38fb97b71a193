#include "platform/navigation_policy.hpp"

#include <gtest/gtest.h>

namespace platform {
namespace {

constexpr const char* PAGE = "app://localhost";

TEST(NavigationPolicy, TheViewKeepsToThePagesOrigin) {
  using K = NavigationKind;
  using T = NavigationTarget;
  using V = NavigationVerdict;
  struct Row {
    std::string address;
    T target;
    K kind;
    bool gesture;
    V verdict;
  };
  const std::vector<Row> rows = {
      {"app://localhost/index.html", T::ThisView, K::Other, false, V::Follow},
      {"app://localhost/chat/42?message=7#m", T::ThisView, K::Reload, false, V::Follow},
      {"app://localhost/", T::ThisView, K::BackForward, false, V::Follow},
      // This scheme's host is kept as written: another origin, which the opener judges.
      {"app://LOCALHOST/home", T::ThisView, K::LinkClicked, true, V::OpenOutside},
      // The page's origin followed by what no parse takes is no address of it.
      {"app://localhost/a b", T::ThisView, K::Other, false, V::Refuse},
      {"app://localhost/\x01", T::ThisView, K::Other, false, V::Refuse},
      {"app://localhost", T::ThisView, K::Other, false, V::Follow},
      // Another origin, whoever asks, in this view.
      {"https://example.org/", T::ThisView, K::Other, false, V::Refuse},
      {"file:///etc/passwd", T::ThisView, K::Other, false, V::Refuse},
      {"file:///etc/passwd", T::ThisView, K::Other, true, V::Refuse},
      {"about:blank", T::ThisView, K::Other, false, V::Refuse},
      {"app://localhost:8080/", T::ThisView, K::Other, false, V::Refuse},
      {"app://localhost.evil.example/", T::ThisView, K::Other, false, V::Refuse},
      {"ipc://localhost/quit_app", T::ThisView, K::Other, false, V::Refuse},
      {"https://example.org/form", T::ThisView, K::FormSubmitted, true, V::Refuse},
      {"data:text/html,hi", T::ThisView, K::Other, false, V::Refuse},
      // A member's click: the address goes to the opener, which judges it.
      {"https://example.org/", T::ThisView, K::LinkClicked, true, V::OpenOutside},
      {"mailto:ann@example.org", T::ThisView, K::LinkClicked, true, V::OpenOutside},
      {"https://example.org/", T::ThisView, K::LinkClicked, false, V::Refuse},
      // Never a new window, not even of the page's own origin.
      {"app://localhost/index.html", T::NewWindow, K::Other, false, V::Refuse},
      {"app://localhost/index.html", T::NewWindow, K::LinkClicked, true, V::OpenOutside},
      {"https://example.org/", T::NewWindow, K::Other, false, V::Refuse},
      {"https://example.org/", T::NewWindow, K::Other, true, V::OpenOutside},
      {"https://example.org/", T::NewWindow, K::LinkClicked, true, V::OpenOutside},
      {"https://example.org/", T::NewWindow, K::FormSubmitted, true, V::Refuse},
      {"", T::ThisView, K::Other, false, V::Refuse},
  };
  for (const Row& row : rows) {
    const NavigationRequest request{row.address, row.target, row.kind, row.gesture};
    EXPECT_EQ(decide_navigation(request, PAGE), row.verdict)
        << row.address << (row.target == T::NewWindow ? " new window" : "") << (row.gesture ? " by the member" : "");
  }
  EXPECT_EQ(decide_navigation({"app://localhost/", T::ThisView, K::Other, false}, ""), V::Refuse);
}

}  // namespace
}  // namespace platform

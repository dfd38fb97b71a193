// The one origin rule: the navigation policy follows exactly the addresses whose origin
// is the page's, and the command channel takes a call as the page's by the same function.
#include "manifest/address_origin.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "platform/navigation_policy.hpp"

namespace manifest {
namespace {

constexpr const char* PAGE = "app://localhost";

TEST(AddressOrigin, OriginsAndThePagesOwn) {
  struct Row {
    std::string address;
    std::optional<std::string> origin;
  };
  const std::vector<Row> rows = {
      // The page's own origin, as the view and the engine's Origin header name it.
      {"app://localhost/index.html", PAGE},
      {"app://localhost", PAGE},
      {"app://localhost/chat/42?message=7#m", PAGE},
      {"APP://localhost/home", PAGE},
      {"app://localhost?x", PAGE},
      {"app://localhost:/", PAGE},  // an empty port is no port
      {"app://ann@localhost/", PAGE},  // user info is no part of an origin
      // Near misses: another origin, or none at all.
      {"app:///localhost/index.html", std::nullopt},  // no host (libcurl would read "localhost")
      {"app:////localhost/", std::nullopt},
      {"app://localhost:0/", "app://localhost:0"},
      {"app://localhost:000/", "app://localhost:0"},
      {"app://localhost:80/", "app://localhost:80"},
      {"app://localhost./", "app://localhost."},
      {"app://LOCALHOST/", "app://LOCALHOST"},  // the engine keeps this scheme's host as written
      {"app://localhost.evil.example/", "app://localhost.evil.example"},
      {"app://local%68ost/", std::nullopt},
      {"app://local\xffhost/", std::nullopt},
      {"app://localhost/\xff", std::nullopt},
      {"app://localhost/\xc0\xaf", std::nullopt},  // an overlong "/"
      {"app://localhost/\xed\xa0\x80", std::nullopt},  // a surrogate
      {"app://localhost:65536/", std::nullopt},
      {"app://localhost:8x/", std::nullopt},
      {"app://local host/", std::nullopt},
      {"app:\\\\localhost/", std::nullopt},
      {"app:localhost", std::nullopt},
      {"ipc://localhost/quit_app", "ipc://localhost"},
      {"app://[::1]/", "app://[::1]"},
      {"null", std::nullopt},  // the Origin header of a document without one
      {"about:blank", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"file://host/share", std::nullopt},
      {"mailto:a@b.c", std::nullopt},
      {"not an address", std::nullopt},
      {"", std::nullopt},
      // The web's own schemes: the host without case, the scheme's port left out.
      {"https://Example.org:443/a", "https://example.org"},
      {"https://example.org:8443/a", "https://example.org:8443"},
      {"https://example.org./", "https://example.org."},
      {"http://user@127.0.0.1:8787/", "http://127.0.0.1:8787"},
      {"http://[::1]:8787/", "http://[::1]:8787"},
      {"ws://127.0.0.1:80/", "ws://127.0.0.1"},
      {"http://2130706433/", std::nullopt},  // libcurl would read 127.0.0.1
      {"http://127.1/", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.address));
    EXPECT_EQ(origin_of(row.address), row.origin);
    // The view follows an address exactly when its origin is the page's.
    const platform::NavigationRequest request{row.address, platform::NavigationTarget::ThisView,
                                              platform::NavigationKind::Other, false};
    EXPECT_EQ(platform::decide_navigation(request, PAGE) == platform::NavigationVerdict::Follow,
              row.origin == PAGE);
  }
}

}  // namespace
}  // namespace manifest

#pragma once
// The origin of an address: the one rule by which the shell tells its own page from any
// other. The navigation policy asks it where the web view is going, the command channel
// who sent a call, the HTTP service whether a redirect leaves the origin it started on.
#include <optional>
#include <string>
#include <string_view>

namespace manifest {

// scheme://host[:port] of an absolute address, as the web engine serialises origins: the
// scheme in lower case; the host of the web's own schemes (http, https, ws, wss, ftp) in
// lower case, any other scheme's host exactly as written ("app://LOCALHOST" is not
// "app://localhost"); a trailing dot kept ("localhost." is another host); the port
// whenever one is written and it is not the scheme's own, so "app://localhost:0" and
// "app://localhost:000" are "app://localhost:0". User info is no part of an origin.
//
// Nothing for an address that is malformed (see parse_address), has no host
// ("app:///localhost/index.html", "file:///x", "mailto:a@b.c"), or is a file address.
std::optional<std::string> origin_of(std::string_view address);

}  // namespace manifest

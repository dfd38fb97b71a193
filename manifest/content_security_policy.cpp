/*
 * Widens a content security policy as plain text: it is cut at semicolons into trimmed directives,
 * each passes through an edit, and the results are joined again with "; ". Both public rewriters
 * share that path and differ in the edit they supply. A directive the edit leaves alone keeps its
 * place and inner text, while empty directives vanish and the spacing around semicolons is
 * normalised.
 */
#include "manifest/content_security_policy.hpp"

#include <algorithm>
#include <vector>

namespace manifest {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// The views point into `policy`, whose text must outlive them.
std::vector<std::string_view> directives_of(std::string_view policy) {
  std::vector<std::string_view> out;
  for (std::size_t start = 0; start <= policy.size();) {
    // Without a further semicolon, npos becomes the size, and start = size + 1 ends the loop:
    // "a;b" is read at 0 and 2, then start is 4.
    const std::size_t end = std::min(policy.find(';', start), policy.size());
    if (auto directive = trim(policy.substr(start, end - start)); !directive.empty()) out.push_back(directive);
    start = end + 1;
  }
  return out;
}

// Directive names are case-insensitive.
bool has_name(std::string_view directive, std::string_view name) {
  const auto end = std::find_if(directive.begin(), directive.end(), is_space);
  const std::string_view own = directive.substr(0, static_cast<std::size_t>(end - directive.begin()));
  // Lowers the policy's side alone, so `name` must be given in lower case. Whole names are
  // compared: "script-src-elem" does not match "script-src".
  return std::equal(own.begin(), own.end(), name.begin(), name.end(), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  });
}

bool lists_source(std::string_view directive, std::string_view source) {
  // Starting behind the directive's name keeps that name from counting as a source. Sources must
  // match exactly, including case and quotes.
  std::size_t i = std::find_if(directive.begin(), directive.end(), is_space) - directive.begin();
  while (i < directive.size()) {
    while (i < directive.size() && is_space(directive[i])) ++i;
    std::size_t end = i;
    while (end < directive.size() && !is_space(directive[end])) ++end;
    if (directive.substr(i, end - i) == source) return true;
    i = end;
  }
  return false;
}

template <typename Edit>
std::string rewrite(std::string_view policy, Edit edit) {
  std::string out;
  for (std::string_view directive : directives_of(policy)) {
    if (!out.empty()) out += "; ";
    out += edit(directive);
  }
  return out;
}

}  // namespace

std::string_view production_content_security_policy() {
  return "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob: https:; "
         "media-src 'self' blob: https:; font-src 'self'; connect-src 'self' ipc: http://ipc.localhost https: wss:; "
         "frame-src 'none'; object-src 'none'";
}

std::string policy_with_origins(std::string_view policy, std::span<const std::string_view> origins) {
  return rewrite(policy, [&](std::string_view directive) {
    std::string text(directive);
    if (has_name(directive, "connect-src") || has_name(directive, "img-src") || has_name(directive, "media-src")) {
      for (auto origin : origins) (text += ' ') += origin;
    }
    return text;
  });
}

std::string policy_with_script_sources(std::string_view policy, std::span<const std::string_view> sources) {
  const auto add_sources = [&](std::string text) {
    if (!lists_source(text, "'self'")) text += " 'self'";
    for (auto source : sources) {
      // `text` already holds what earlier rounds appended, so a repeat within `sources` is dropped
      // too.
      if (!lists_source(text, source)) (text += ' ') += source;
    }
    return text;
  };
  bool had_script_src = false;
  std::string out = rewrite(policy, [&](std::string_view directive) {
    if (!has_name(directive, "script-src")) return std::string(directive);
    had_script_src = true;
    return add_sources(std::string(directive));
  });
  if (!had_script_src) {
    if (!out.empty()) out += "; ";
    // The bare name takes the same edit, so with no sources this adds "script-src 'self'".
    out += add_sources("script-src");
  }
  return out;
}

}  // namespace manifest

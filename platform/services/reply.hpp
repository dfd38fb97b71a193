#pragma once
// Answers a call with the outcome of `work`: its JSON value, or its failure text.
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/invoke.hpp"
#include "platform/result.hpp"

namespace platform {

inline void reply(const Responder& responder, Result<nlohmann::json> outcome) {
  if (outcome) responder->resolve(std::move(outcome).value());
  else responder->reject(outcome.error().message);
}

inline void reply(const Responder& responder, const Result<void>& outcome) {
  if (outcome) responder->resolve(nullptr);
  else responder->reject(outcome.error().message);
}

}  // namespace platform

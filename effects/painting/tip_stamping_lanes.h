#pragma once
// The tip stamping's search for places in lanes: sixteen draw pairs of the
// generator at a time, their mask bits fetched together, so that a forecast
// of the coming attempts costs the calling thread a few instructions a draw
// instead of a test and a branch each. The same places, in the same order,
// as drawing pair after pair and testing each.
#include <cstddef>
#include <cstdint>

namespace tip_stamping_lanes {

// A place found: its pair, the generator's state before its attempt's first
// pair and after its own, and the pairs its attempt drew, its own among them.
struct FoundPlace {
  int x, y;
  uint32_t from, to;
  int pairs;
};

// Whether this processor runs the search in lanes.
bool Available();

// From `state` on, pair after pair as (Random(width), Random(height)), the
// first `most` places whose bit is set in `words` (one bit a pixel, `stride`
// words a row), each within `tries` pairs of the one before, into `out`.
// Returns how many were found: fewer than `most` where `tries` pairs in a row
// found none. `state` ends after the last place's pair. Only where
// Available().
int FindPlaces(const uint64_t* words, size_t stride, int width, int height, int tries, uint32_t& state, int most,
               FoundPlace* out);

}  // namespace tip_stamping_lanes

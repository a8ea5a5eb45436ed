#pragma once
// The k-th smallest of a fixed number of values by a comparator network:
// Batcher's odd-even merge sort, cut to the values there are, keeping only
// the comparators whose outcome can reach output k. Every comparator is a
// min and a max, so it runs on many byte lanes at once, without branches.
#include <array>
#include <cstddef>
#include <utility>

namespace rank_network {

struct Pair {
  int low, high;
};

// The comparators of a sort of `count` values (count <= 64).
template <int Count>
constexpr int SortSize() {
  int n = 1;
  while (n < Count) n *= 2;
  int size = 0;
  for (int p = 1; p < n; p *= 2)
    for (int k = p; k >= 1; k /= 2)
      for (int j = k % p; j + k < n; j += 2 * k)
        for (int i = 0; i < k; ++i)
          if ((i + j) / (2 * p) == (i + j + k) / (2 * p) && i + j + k < Count) ++size;
  return size;
}

template <int Count>
constexpr std::array<Pair, SortSize<Count>()> Sort() {
  int n = 1;
  while (n < Count) n *= 2;
  std::array<Pair, SortSize<Count>()> out{};
  int size = 0;
  // Comparators that reach a value past the last real one compare with a
  // value above all others and change nothing: they are left out.
  for (int p = 1; p < n; p *= 2)
    for (int k = p; k >= 1; k /= 2)
      for (int j = k % p; j + k < n; j += 2 * k)
        for (int i = 0; i < k; ++i)
          if ((i + j) / (2 * p) == (i + j + k) / (2 * p) && i + j + k < Count) out[size++] = {i + j, i + j + k};
  return out;
}

template <int Count, int Rank>
constexpr int SelectSize() {
  constexpr auto all = Sort<Count>();
  bool needed[Count] = {};
  needed[Rank] = true;
  int size = 0;
  for (int i = static_cast<int>(all.size()) - 1; i >= 0; --i)
    if (needed[all[i].low] || needed[all[i].high]) {
      needed[all[i].low] = needed[all[i].high] = true;
      ++size;
    }
  return size;
}

template <int Count, int Rank>
constexpr std::array<Pair, SelectSize<Count, Rank>()> Select() {
  constexpr auto all = Sort<Count>();
  std::array<Pair, SelectSize<Count, Rank>()> out{};
  bool needed[Count] = {};
  needed[Rank] = true;
  int size = static_cast<int>(out.size());
  for (int i = static_cast<int>(all.size()) - 1; i >= 0; --i)
    if (needed[all[i].low] || needed[all[i].high]) {
      needed[all[i].low] = needed[all[i].high] = true;
      out[--size] = all[i];
    }
  return out;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

template <class O>
inline void Exchange(typename O::V& a, typename O::V& b) {
  const typename O::V low = O::Min(a, b);
  b = O::Max(a, b);
  a = low;
}

// v[Rank] becomes the Rank-th smallest (from 0) of v[0 .. Count - 1]; the
// other entries are left in no useful order. Callers built for wider lanes
// take it in whole (flatten).
template <class O, int Count, int Rank>
inline typename O::V Smallest(typename O::V* v) {
  static constexpr auto net = Select<Count, Rank>();
  [&]<size_t... I>(std::index_sequence<I...>) { (Exchange<O>(v[net[I].low], v[net[I].high]), ...); }
  (std::make_index_sequence<net.size()>());
  return v[Rank];
}

#pragma GCC diagnostic pop

}  // namespace rank_network

#pragma once
// The processor features the fast forms are built for: one target attribute
// for each set of them, and beside it the one check that says whether this
// processor has that set. A function built for a set runs only after its
// check said yes, and keeps a plain form beside it that the tests hold it
// against. Here in core, so the canvas below the picture code can use them
// as well.
//
// Only x86 processors have them; elsewhere none of this exists and the
// plain forms run.
#if defined(__x86_64__) || defined(__i386__)
#define AM_CPU_FEATURES_X86 1

// 128-bit lanes with the SSE4.1 additions (blends, 32-bit products, byte
// and word extensions).
#define AM_SSE41 __attribute__((target("sse4.1")))
inline bool Sse41Available() {
  static const bool has = __builtin_cpu_supports("sse4.1");
  return has;
}

// 256-bit integer lanes: 32 bytes or sixteen 16-bit words at a time.
#define AM_AVX2 __attribute__((target("avx2")))
inline bool WideBytesAvailable() { return __builtin_cpu_supports("avx2"); }

// 256-bit float lanes with fused multiply-adds: every processor with AVX2
// has FMA too, but it is asked for apart.
#define AM_AVX2_FMA __attribute__((target("avx2,fma")))
inline bool WideFmaAvailable() { return WideBytesAvailable() && __builtin_cpu_supports("fma"); }

// 512-bit lanes of bytes and words (AVX-512 foundation and BW).
#define AM_AVX512BW __attribute__((target("avx512f,avx512bw")))
inline bool WidestBytesAvailable() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return has;
}

// AVX-512 with the shorter lengths and the byte permutes: sixteen pixels
// side by side, fetched with one gather and stored with one permute.
#define AM_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi")))
inline bool PixelLanesAvailable() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
  return has;
}

// AVX-512 with the byte permutes and the byte dot products (VNNI), for the
// resampling's weighted sums.
#define AM_AVX512_VNNI __attribute__((target("avx2,avx512f,avx512bw,avx512vbmi,avx512vnni")))
inline bool VnniLanesAvailable() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vnni");
}

#endif

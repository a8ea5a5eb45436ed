#pragma once
// The stored result of every effect: hashes of the pixels its full-size,
// preview and brush chains give on the crops of tests/effects/
// stored_results_test.cpp, at its defaults and with each option set.
//
// A change that moves pixels on purpose updates the rows it moves in the
// same commit and says in its message which effects and why; the failing
// test prints the effect's rows as it renders now. A change that is meant to
// keep the pixels never touches this table.
#include <cstdint>

struct StoredResult {
  int Effect;
  const char* Options;
  uint64_t FullSize;
  uint64_t Preview;
  uint64_t Brush;  // 0: the effect has no brush chain
};

inline constexpr StoredResult kStoredResults[] = {
    {0, "defaults", 0x22278590adf3a311, 0xca1f7c67d13e874a, 0x4e2064d6d284c611},        // Pencil sketch 1
    {0, "soften", 0xc0e48d51dcad4c71, 0xe11767270e99d70a, 0xf2d2b32981210a85},          // Pencil sketch 1
    {0, "strong texture", 0x8adfe705ba8700b4, 0xf129f7cde4378405, 0x2338ec8f6900eaaa},  // Pencil sketch 1
    {1, "defaults", 0x78b4067a0f50b489, 0x78b4067a0f50b489, 0x82983440a750fb16},        // Pencil sketch 2 (b&w)
    {1, "soften", 0x1fe792c26b712ad2, 0x1fe792c26b712ad2, 0x2c28b05380b4dab5},          // Pencil sketch 2 (b&w)
    {1, "strong texture", 0xab76eb63b8328e32, 0xab76eb63b8328e32, 0xf885dec68fd0db25},  // Pencil sketch 2 (b&w)
    {2, "defaults", 0x89a57fac232db0c7, 0x89a57fac232db0c7, 0x1481dfa0cbf7afd4},        // Pencil sketch 3 (color)
    {2, "soften", 0x5465f1e94b885fbf, 0x5465f1e94b885fbf, 0xe6f8ee5ad2f2339d},          // Pencil sketch 3 (color)
    {2, "strong texture", 0x64caae3c851fba03, 0x64caae3c851fba03, 0x876651046d9af018},  // Pencil sketch 3 (color)
    {3, "defaults", 0x6631af5a333e6f3d, 0x6631af5a333e6f3d, 0x2bac7fe5303f50b5},        // Pen & Ink sketch 1
    {3, "soften", 0x5378beb1ac4cbe2c, 0x5378beb1ac4cbe2c, 0x4ecf2f66af31e1de},          // Pen & Ink sketch 1
    {3, "strong texture", 0x14e88ba0b219c072, 0x14e88ba0b219c072, 0xa862b8bd250f7a6b},  // Pen & Ink sketch 1
    {4, "defaults", 0x5427920926e7b3a6, 0x5427920926e7b3a6, 0x5ba7d9b3f9615c6c},        // Painting 1 (watercolor)
    {4, "soften", 0x7285db50743bff81, 0x7285db50743bff81, 0x8dd3c69c530d7429},          // Painting 1 (watercolor)
    {4, "strong texture", 0x072213618d5aa003, 0x072213618d5aa003, 0x69e01d84f886336c},  // Painting 1 (watercolor)
    {5, "defaults", 0xee18e1586200079d, 0xee18e1586200079d, 0x3241b981f2f8ea4d},        // Painting 2 (bilateral filter)
    {5, "soften", 0x165a6a3f35199499, 0x165a6a3f35199499, 0xb65c8b13861a7fad},          // Painting 2 (bilateral filter)
    {5, "strong texture", 0x72188fed847c67b4, 0x72188fed847c67b4, 0xafa803d4fb6fa1b0},  // Painting 2 (bilateral filter)
    {6, "defaults", 0x35d7b10402af7d2e, 0x35d7b10402af7d2e,
     0x6936676b9952c14a},  // Painting 3 (median + bilateral filter)
    {6, "soften", 0x49fa92ee7ca54900, 0x49fa92ee7ca54900,
     0x9b385ffe92e8d92a},  // Painting 3 (median + bilateral filter)
    {6, "strong texture", 0x637ab7d09bbac479, 0x637ab7d09bbac479,
     0x79f60f3b9ddb4358},  // Painting 3 (median + bilateral filter)
    {7, "defaults", 0xa12d00c645908e20, 0xa12d00c645908e20,
     0xd7447492ab23b365},                                                       // Painting 4 (recursive median filter)
    {7, "soften", 0x82970dc9531f49ff, 0x82970dc9531f49ff, 0x103452343b9d0012},  // Painting 4 (recursive median filter)
    {7, "strong texture", 0x3e97694e86e65284, 0x3e97694e86e65284,
     0x846f5047b57af6c3},  // Painting 4 (recursive median filter)
    {8, "defaults", 0x6be9196986771335, 0x1e9479aef8e9253e, 0x855991e3f2c4f1eb},         // Painting 5 (watercolor)
    {8, "soften", 0xfa3e55e6933d95e4, 0x538c9313f76b5300, 0xaaee010aaa3a513c},           // Painting 5 (watercolor)
    {8, "strong texture", 0x64fe3169d7aa473a, 0x0aa824646beeb6db, 0x3e1dedeef5486114},   // Painting 5 (watercolor)
    {9, "defaults", 0xe820e04b8248ae6f, 0x618404c55f27d5bd, 0xec87317ee0b9b747},         // Painting 6 (oil painting)
    {9, "soften", 0x1a887a01e6351142, 0x0db52e0d6474eb7c, 0xf1374bb6a78e02de},           // Painting 6 (oil painting)
    {9, "strong texture", 0x05940025b8be755e, 0x9201a0566438a354, 0xe52ea54f626aada6},   // Painting 6 (oil painting)
    {10, "defaults", 0x3eb67ea84857e26c, 0xf1127e98d138f2ac, 0xbb3b968788fe6c4f},        // Pixelation
    {10, "soften", 0x4d30ed02acedb924, 0x9ff014d16dd7ca0a, 0x08eb9cabbb83482a},          // Pixelation
    {10, "strong texture", 0xaef4057bbe92468c, 0x07a1eb85011cb6eb, 0x192760e0767c2d6d},  // Pixelation
    {11, "defaults", 0x73856d5ff14cca67, 0xc90c06dd28730082, 0xfe4e6038313b23e9},        // Colored dots
    {11, "soften", 0xbdb4755e1fcbfb1e, 0xf3ae00d989fc7a4c, 0x99a099022c085461},          // Colored dots
    {11, "strong texture", 0xbcbf3fd7a060f6f9, 0xcf12ad0afceaa5fc, 0x5b679d80e818bebd},  // Colored dots
    {12, "defaults", 0x0e3af05a999b4887, 0x0e3af05a999b4887, 0x469200fc50cb3c4f},        // Vivify photo
    {12, "soften", 0x3dc90041c440a8e2, 0x3dc90041c440a8e2, 0x647c2fb2522112a5},          // Vivify photo
    {12, "strong texture", 0x44f5561d966f0507, 0x44f5561d966f0507, 0x2b8193f8e256276f},  // Vivify photo
    {13, "defaults", 0xe26df5ce0e365df0, 0xe26df5ce0e365df0, 0x59eee5b19ce81cd3},  // Merge source and result images
    {13, "soften", 0x662c9d731454f3f6, 0x662c9d731454f3f6, 0xdb6d05afa029be3a},    // Merge source and result images
    {13, "strong texture", 0xfbe785d03b2b3c2d, 0xfbe785d03b2b3c2d,
     0x4653e849e892f28b},                                                          // Merge source and result images
    {14, "defaults", 0x4c30ccd2f9d02244, 0x4c30ccd2f9d02244, 0x3526b858070763d6},  // Frame, texture and text only
    {14, "soften", 0x92d298bec6032cd6, 0x92d298bec6032cd6, 0x28aaf6b9ad4536be},    // Frame, texture and text only
    {14, "strong texture", 0x944b4eb5265b7975, 0x944b4eb5265b7975, 0xf4dbd5aa884911ab},  // Frame, texture and text only
    {15, "defaults", 0x8f98351cf9d5bb8e, 0x8f98351cf9d5bb8e, 0x7754535809a8cbe9},        // Painting 7 (brushstrokes)
    {15, "soften", 0xc98ef706afa857df, 0xc98ef706afa857df, 0x4ecddb18d43b7635},          // Painting 7 (brushstrokes)
    {15, "strong texture", 0xa97439b017454ba7, 0xa97439b017454ba7, 0x08d6703c4a5c1e0c},  // Painting 7 (brushstrokes)
    {15, "X 2", 0x4e39d9b9edf80747, 0x4e39d9b9edf80747, 0x14802d6c60fc4c07},             // Painting 7 (brushstrokes)
    {15, "MAX", 0xc66ce0d11356fbcc, 0xc66ce0d11356fbcc, 0xf7331a12f182d7ec},             // Painting 7 (brushstrokes)
    {15, "custom brush", 0x91a453509257c784, 0x91a453509257c784, 0x1df0345f28a949d5},    // Painting 7 (brushstrokes)
    {16, "defaults", 0xf8e32e6bba448258, 0xf8e32e6bba448258, 0x6b846d0cc0341891},        // Oil pastel sketch (color)
    {16, "soften", 0xca549c55062f1bd4, 0xca549c55062f1bd4, 0x9b48db55a0f571f9},          // Oil pastel sketch (color)
    {16, "strong texture", 0x3a3f86b54a661812, 0x3a3f86b54a661812, 0x0a57eca8f99cf25e},  // Oil pastel sketch (color)
    {17, "defaults", 0xc3e5b6d0a50ab741, 0xc3e5b6d0a50ab741, 0x486e4019971488dd},        // Cartoon 1
    {17, "soften", 0x3e51f72b398a0012, 0x3e51f72b398a0012, 0xb8d951fdd136bd57},          // Cartoon 1
    {17, "strong texture", 0x5133f8e86bcd886e, 0x5133f8e86bcd886e, 0xdd36410eacb2b207},  // Cartoon 1
    {18, "defaults", 0x535a8cb226137d4e, 0x535a8cb226137d4e, 0xe7d025ebce82ff4a},        // Cartoon 2
    {18, "soften", 0x535a8cb226137d4e, 0x535a8cb226137d4e, 0xf51fb283a6cf36ef},          // Cartoon 2
    {18, "strong texture", 0xb737b9afc48966f5, 0xb737b9afc48966f5, 0xfd7d3320fd82f36a},  // Cartoon 2
    {19, "defaults", 0x79f695fcf5187254, 0x9525d56cb412116f, 0xbb4cd072da1a9fba},        // Vintage photo
    {19, "soften", 0x6f2797eea3a7b95b, 0x8986db07ea406ae8, 0xdbb697de3ae2e560},          // Vintage photo
    {19, "strong texture", 0x5911bbe02dfbf56b, 0x26bdaad962c06be4, 0xa6b213e553c0ad3e},  // Vintage photo
    {20, "defaults", 0x0f50fc31ce848bc0, 0x0f50fc31ce848bc0,
     0x9a1ac9dc51e0006d},                                                        // Painting 8 (expressive brushstrokes)
    {20, "soften", 0xbd3feec84de1acce, 0xbd3feec84de1acce, 0xdf909dcf82a1eacc},  // Painting 8 (expressive brushstrokes)
    {20, "strong texture", 0x5be7596c1fe73cab, 0x5be7596c1fe73cab,
     0xe92c1a7ece4ab8e9},  // Painting 8 (expressive brushstrokes)
    {20, "custom brush", 0x00699fe316de7086, 0x00699fe316de7086,
     0x15a9c1e8f16ada1c},  // Painting 8 (expressive brushstrokes)
    {21, "defaults", 0xceb0fbb6a0fe1572, 0xceb0fbb6a0fe1572, 0x26d6895e0fd0c145},        // Pen & Ink sketch 2
    {21, "soften", 0x2cf395459ec32b45, 0x2cf395459ec32b45, 0x84a74b468ab53cff},          // Pen & Ink sketch 2
    {21, "strong texture", 0x46ace3d036befcb6, 0x46ace3d036befcb6, 0x8abb6bfaade01e65},  // Pen & Ink sketch 2
    {22, "defaults", 0x22159f052a6c9907, 0x19bce1006190f6d4, 0x3ff745c753c464d5},        // Emergence
    {22, "soften", 0xf30b8e543a1abedb, 0xd72bcb8c5671c96a, 0xcbd19eb6be3cb9bb},          // Emergence
    {22, "strong texture", 0xb19356cc9ff38914, 0xf18c32302c43aad6, 0xc702d504800f844b},  // Emergence
    {22, "MAX", 0xe7f7a9ea801ab1e2, 0xe7f7a9ea801ab1e2, 0x811a7d8334225c1e},             // Emergence
    {23, "defaults", 0x36ccfb20354d36a7, 0x36ccfb20354d36a7, 0x050a285181738eca},        // Pencil sketch 4
    {23, "soften", 0xa6689e009fe3f9c8, 0xa6689e009fe3f9c8, 0x050a285181738eca},          // Pencil sketch 4
    {23, "strong texture", 0x0c7b912ec636f099, 0x0c7b912ec636f099, 0x050a285181738eca},  // Pencil sketch 4
    {24, "defaults", 0xae2fb7193c1e94c3, 0xae2fb7193c1e94c3, 0x8bb52eda1eda63cf},        // Pencil sketch 5
    {24, "soften", 0x2833840d1891c917, 0x2833840d1891c917, 0xcfba67aad189a9ce},          // Pencil sketch 5
    {24, "strong texture", 0x86cf451e9718f192, 0x86cf451e9718f192, 0x54b7d25076a44108},  // Pencil sketch 5
    {25, "defaults", 0x9b5e6d5bae3a430c, 0x9b5e6d5bae3a430c, 0x92f151b753e5d040},        // Emergence 2
    {25, "soften", 0xad1d9d29a490fe1b, 0xad1d9d29a490fe1b, 0xf5f1ee88a56553b9},          // Emergence 2
    {25, "strong texture", 0x99bdbdf765f3e1e0, 0x99bdbdf765f3e1e0, 0xa3cba0c365794e2b},  // Emergence 2
    {25, "MAX", 0xdfb8874db155be45, 0xdfb8874db155be45, 0x397c595e4114c608},             // Emergence 2
    {26, "defaults", 0xd0f2588b48df1a39, 0xd0f2588b48df1a39, 0x86a4c5bd2dbcad78},        // Linear halftoning
    {26, "soften", 0x72d1d8f0d6a8e060, 0x72d1d8f0d6a8e060, 0x86a4c5bd2dbcad78},          // Linear halftoning
    {26, "strong texture", 0x165851a7b65c505f, 0x165851a7b65c505f, 0x86a4c5bd2dbcad78},  // Linear halftoning
    {27, "defaults", 0xff581b7731c4a7ec, 0xff581b7731c4a7ec, 0x496b5e9f11d0e5d3},        // Painting 9 (watercolor)
    {27, "soften", 0x957e3ea6492fe4d7, 0x957e3ea6492fe4d7, 0x0e7dcffb884d66d0},          // Painting 9 (watercolor)
    {27, "strong texture", 0xff19bf94eafcda5d, 0xff19bf94eafcda5d, 0x2e38a30e51c5f9f1},  // Painting 9 (watercolor)
    {28, "defaults", 0x0a17f63dc89aa570, 0x0a17f63dc89aa570, 0xd1877118ed78487b},        // Painting 10 (brushstrokes)
    {28, "soften", 0x5e8fc0b2ecc9179b, 0x5e8fc0b2ecc9179b, 0x18ece805ed63c008},          // Painting 10 (brushstrokes)
    {28, "strong texture", 0x137c8e303b62ba4c, 0x137c8e303b62ba4c, 0x0ba3c2fa5fd61559},  // Painting 10 (brushstrokes)
};

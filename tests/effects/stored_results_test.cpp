// Every effect's pixels against a stored result: each effect at its defaults
// and with each of its options, through its full-size, preview and brush
// chains, on small crops of a photograph, hashed and compared with the table
// in tests/effects/reference/stored_results.h. Any change to a renderer's
// arithmetic shows here with the effect and its options named, and the
// picture the chain gives now is written beside the test's other files.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "effects/effect_context.h"
#include "effects/registry.h"
#include "imaging/local_contrast.h"
#include "platform/core/random.h"
#include "platform/graphics/codecs.h"
#include "tests/effects/effect_fixtures.h"
#include "tests/effects/reference/stored_results.h"

namespace {

struct OptionSet {
  const char* Name;
  EffectOptions Options;
};

// The defaults, the finishing options every effect takes, and the options
// the panel offers only some effects.
std::vector<OptionSet> OptionSetsOf(const EffectDescriptor& effect) {
  std::vector<OptionSet> sets = {
      {"defaults", {}},
      {"soften", {.Soften = true}},
      {"strong texture", {.Texture = true, .TextureTile = 3, .TextureStrength = 2}},
  };
  if (effect.PreviewExtras.ShowsDoubleSize) sets.push_back({"X 2", {.DoubleSize = true}});
  if (effect.MaxSlot >= 0) sets.push_back({"MAX", {.Max = true}});
  if (effect.PreviewExtras.ShowsBrushButtons) sets.push_back({"custom brush", {.CustomBrush = true}});
  return sets;
}

// FNV-1a over the size and the pixel bytes of each row.
uint64_t PixelHash(const TBitmap& b) {
  uint64_t h = 14695981039346656037ull;
  auto add = [&h](uint8_t byte) {
    h ^= byte;
    h *= 1099511628211ull;
  };
  for (int v : {b.Width(), b.Height(), b.BytesPerPixel()})
    for (int shift = 0; shift < 32; shift += 8) add(static_cast<uint8_t>(v >> shift));
  for (int y = 0; y < b.Height(); ++y) {
    const uint8_t* row = b.ScanLine(y);
    for (int i = 0; i < b.Width() * b.BytesPerPixel(); ++i) add(row[i]);
  }
  return h;
}

// A chain's pixels and their hash; no picture, and hash 0, for a chain the
// effect does not have.
struct Rendered {
  uint64_t Hash = 0;
  TBitmap Picture;
};

Rendered Of(const TBitmap& picture) { return {PixelHash(picture), picture}; }

struct Crops {
  TBitmap Window, Other, Region, RegionResult;
};

// Loaded once: the photographs' decoding would outweigh the renders.
const Crops& TheCrops() {
  static const Crops crops = [] {
    const TBitmap coffee = LoadPhoto("coffee.png");
    const TBitmap chelsea = LoadPhoto("chelsea.png");
    return Crops{
        .Window = PhotoCrop(coffee, 180, 120, 64, 48),
        // The current result: the merge blends into it.
        .Other = PhotoCrop(chelsea, 200, 60, 64, 48),
        // A brush stroke's region: odd-sized, as a stroke's box usually is.
        .Region = PhotoCrop(chelsea, 210, 70, 41, 31),
        .RegionResult = PhotoCrop(coffee, 150, 100, 41, 31),
    };
  }();
  return crops;
}

void Choose(BasicRenderContext& ctx, const EffectDescriptor& effect, const OptionSet& set) {
  ChooseEffect(ctx, effect);
  ApplyEffectOptions(ctx, effect, set.Options);
}

Rendered FullSize(const EffectDescriptor& effect, const OptionSet& set, const Crops& crops) {
  BasicRenderContext ctx;
  Choose(ctx, effect, set);
  PrepareFullSizeRun(ctx, crops.Window, crops.Other);
  ctx.busy = true;
  effect.FullSize(ctx);
  return Of(ctx.result);
}

// As the panel's preview: the panel shown, Busy only where the effect sets
// it, the chain given the window cut from the source.
Rendered Preview(const EffectDescriptor& effect, const OptionSet& set, const Crops& crops) {
  BasicRenderContext ctx;
  Choose(ctx, effect, set);
  PrepareFullSizeRun(ctx, crops.Window, crops.Other);
  ctx.panelVisible = true;
  ctx.busy = effect.PreviewExtras.SetsBusy;
  TBitmap crop(crops.Window);
  TBitmap shown = effect.PreviewExtras.StartsFromResult ? TBitmap(crops.Other)
                                                        : TBitmap(crops.Window.Width(), crops.Window.Height());
  effect.Preview(ctx, crop, shown);
  return Of(shown);
}

// As a brush stroke's end: the brush mode on, the panel hidden, Busy set.
Rendered Brush(const EffectDescriptor& effect, const OptionSet& set, const Crops& crops) {
  if (!effect.Brush) return {};
  BasicRenderContext ctx;
  Choose(ctx, effect, set);
  PrepareFullSizeRun(ctx, crops.Region, crops.RegionResult);
  ctx.manualBrushActive = true;
  TBitmap src(crops.Region);
  TBitmap dst(effect.NeedsEqualSizes ? crops.RegionResult : crops.Region);
  effect.Brush(ctx, src, dst);
  return Of(dst);
}

const StoredResult* Stored(int effect, const std::string& options) {
  for (const StoredResult& r : kStoredResults)
    if (r.Effect == effect && options == r.Options) return &r;
  return nullptr;
}

std::string Hex(uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%016" PRIx64, v);
  return text;
}

// Writes a chain's picture where whoever meets a failure can look at it
// (one folder per test process: ctest runs them side by side), and says
// where; or that there is none.
std::string Kept(const Rendered& r, const EffectDescriptor& effect, const OptionSet& set, const char* chain) {
  if (r.Picture.Width() == 0) return "the effect has no such chain";
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / ("am_stored_results_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string name = "effect" + std::to_string(effect.Number) + "_" + set.Name + "_" + chain + ".png";
  for (char& c : name)
    if (c == ' ') c = '-';
  const std::string path = (dir / name).string();
  SavePNG(r.Picture, path);
  return "its picture now is " + path;
}

class StoredResults : public ::testing::TestWithParam<int> {};

TEST_P(StoredResults, EveryChainAndOptionGivesTheStoredPixels) {
  const EffectDescriptor& effect = EffectByNumber(GetParam());
  const Crops& crops = TheCrops();
  // The rows to store if the change of pixels is meant.
  std::string rows;
  bool same = true;
  for (const OptionSet& set : OptionSetsOf(effect)) {
    const Rendered full = FullSize(effect, set, crops), preview = Preview(effect, set, crops),
                   brush = Brush(effect, set, crops);
    const StoredResult now = {effect.Number, set.Name, full.Hash, preview.Hash, brush.Hash};
    rows += "    {" + std::to_string(now.Effect) + ", \"" + now.Options + "\", " + Hex(now.FullSize) + ", " +
            Hex(now.Preview) + ", " + Hex(now.Brush) + "},  // " + effect.ListText + "\n";
    const std::string what = "effect " + std::to_string(effect.Number) + " (" + effect.ListText + "), " + set.Name;
    const StoredResult* stored = Stored(effect.Number, set.Name);
    if (!stored) {
      ADD_FAILURE() << what << ": no stored result";
      same = false;
      continue;
    }
    const struct {
      const char* chain;
      const Rendered& now;
      uint64_t stored;
    } chains[] = {
        {"full-size", full, stored->FullSize}, {"preview", preview, stored->Preview}, {"brush", brush, stored->Brush}};
    for (const auto& c : chains) {
      if (c.now.Hash == c.stored) continue;
      ADD_FAILURE() << what << ": the " << c.chain << " chain gives other pixels (" << Hex(c.now.Hash) << ", stored "
                    << Hex(c.stored) << "); " << Kept(c.now, effect, set, c.chain);
      same = false;
    }
  }
  if (!same) std::printf("The effect's rows as it renders now:\n%s", rows.c_str());
}

INSTANTIATE_TEST_SUITE_P(Registry, StoredResults, ::testing::Range(0, EffectCount()),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Effect" + std::to_string(info.param);
                         });

TEST(StoredResultTable, HoldsOneRowForEachEffectAndOptionSetRendered) {
  size_t expected = 0;
  for (const EffectDescriptor* effect : AllEffects()) {
    for (const OptionSet& set : OptionSetsOf(*effect)) {
      ++expected;
      int found = 0;
      for (const StoredResult& r : kStoredResults)
        found += r.Effect == effect->Number && set.Name == std::string(r.Options);
      EXPECT_EQ(found, 1) << "effect " << effect->Number << ", " << set.Name;
    }
  }
  EXPECT_EQ(std::size(kStoredResults), expected) << "rows for an effect or option set that is not rendered";
}

}  // namespace

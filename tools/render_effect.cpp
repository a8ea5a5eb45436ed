// Renders one effect at full size on a picture file, as the program's run
// does, and writes the result as PNG. For visual checks and timing.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "effects/effect_table.h"
#include "effects/full_size.h"
#include "imaging/angle_table.h"
#include "imaging/basic_context.h"
#include "imaging/local_contrast.h"
#include "platform/core/arith.h"
#include "platform/core/errors.h"
#include "platform/core/random.h"
#include "platform/graphics/codecs.h"

namespace {

const char* const kUsage =
    "usage: render-effect INPUT OUTPUT.png --effect N [--params A,B,C,D,E] [--soften]\n"
    "                     [--texture TILE,STRENGTH] [--custom-brush] [--x2] [--max] [--result PICTURE]\n"
    "  --params    the five slider values in slot order (default: the effect's defaults)\n"
    "  --texture   paper texture TILE 0..9 at STRENGTH 0 light, 1 normal, 2 strong\n"
    "  --max       the \"MAX\" marker: slot 1 at its maximum for effects 22 and 25,\n"
    "              slot 2 for effect 15, its value label reading \"MAX\"\n"
    "  --result    the current result picture (for the merge effect)\n";

// The slot whose value label can read "MAX", -1 for effects without one.
int MaxMarkerSlot(int effect) {
  switch (effect) {
    case 15: return 2;
    case 22: case 25: return 1;
    default: return -1;
  }
}

struct UsageError {
  std::string message;
};

std::vector<int> ParseInts(const std::string& text, const char* option) {
  std::vector<int> values;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    int v;
    if (!TryStrToInt(part, v)) throw UsageError{std::string(option) + ": '" + part + "' is not a number"};
    values.push_back(v);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return values;
}

struct Options {
  std::string input, output, resultPicture;
  int effect = -1;
  std::vector<int> params;
  bool soften = false, texture = false, customBrush = false, x2 = false, max = false;
  int textureTile = 0, textureStrength = 0;
};

Options ParseArguments(int argc, char** argv) {
  Options o;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char* name) -> std::string {
      if (i + 1 >= argc) throw UsageError{std::string(name) + " needs a value"};
      return argv[++i];
    };
    if (a == "--effect") {
      const auto v = ParseInts(value("--effect"), "--effect");
      if (v.size() != 1) throw UsageError{"--effect takes one number"};
      o.effect = v[0];
    } else if (a == "--params") {
      o.params = ParseInts(value("--params"), "--params");
      if (o.params.size() != EffectSlots) throw UsageError{"--params takes five values"};
    } else if (a == "--soften") {
      o.soften = true;
    } else if (a == "--texture") {
      const auto v = ParseInts(value("--texture"), "--texture");
      if (v.size() != 2 || v[0] < 0 || v[0] > 9 || v[1] < 0 || v[1] > 2)
        throw UsageError{"--texture takes TILE (0..9),STRENGTH (0..2)"};
      o.texture = true;
      o.textureTile = v[0];
      o.textureStrength = v[1];
    } else if (a == "--custom-brush") {
      o.customBrush = true;
    } else if (a == "--x2") {
      o.x2 = true;
    } else if (a == "--max") {
      o.max = true;
    } else if (a == "--result") {
      o.resultPicture = value("--result");
    } else if (a == "-h" || a == "--help") {
      throw UsageError{""};
    } else if (!a.empty() && a[0] == '-' && a.size() > 1) {
      throw UsageError{"unknown option " + a};
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2) throw UsageError{"INPUT and OUTPUT are needed"};
  o.input = positional[0];
  o.output = positional[1];
  if (o.effect < 0) throw UsageError{"--effect is needed"};
  if (!ValidEffect(o.effect)) throw UsageError{"--effect must be 0.." + std::to_string(EffectCount - 1)};
  if (o.max && MaxMarkerSlot(o.effect) < 0) throw UsageError{"--max applies to effects 15, 22 and 25"};
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  try {
    o = ParseArguments(argc, argv);
  } catch (const UsageError& e) {
    if (!e.message.empty()) std::fprintf(stderr, "render-effect: %s\n", e.message.c_str());
    std::fputs(kUsage, stderr);
    return 2;
  }
  try {
    if (!FullSizeEffectAvailable(o.effect))
      throw ENotImplemented("effect " + std::to_string(o.effect) + " (" + Effects[o.effect].ListText +
                            ") is not built yet");
    BasicRenderContext ctx;
    ctx.currentEffect = o.effect;
    for (int s = 0; s < EffectSlots; ++s) {
      const SlotRange r = EffectSlotRange(o.effect, s);
      ctx.sliderMin[s] = r.Min;
      ctx.sliderMax[s] = r.Max;
    }
    ctx.LoadSliders(o.params.empty() ? DefaultEffectParams[o.effect] : o.params.data());
    if (o.max) {
      // As the panel's MAX label: the slider at its maximum, the label "MAX".
      const int slot = MaxMarkerSlot(o.effect);
      ctx.sliders[slot] = ctx.sliderMax[slot];
      ctx.valueLabels[slot] = "MAX";
    }
    ctx.softenEdges = o.soften;
    ctx.paperTexture = o.texture;
    ctx.textureStrengthIndex = o.textureStrength;
    ctx.useCustomBrush = o.customBrush;
    ctx.doubleBrushSize = o.x2;
    if (o.texture) SelectPaperTexture(ctx.Artworks(), o.textureTile);

    PictureInfo info;
    ctx.source = LoadPicture(o.input, &info);
    ctx.result = o.resultPicture.empty() ? ctx.source : LoadPicture(o.resultPicture);
    // The program measures the source's average colour whenever it records
    // a source picture; the local-contrast and ink routines read it.
    ComputeAverageColour(ctx, ctx.source);
    FillAngleTable();
    RandSeed = 0;

    const auto start = std::chrono::steady_clock::now();
    ctx.busy = true;
    RunFullSizeEffect(ctx, o.effect);
    ctx.busy = false;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    SavePNG(ctx.result, o.output);
    std::printf("effect %d (%s) on %dx%d in %.3f s; wrote %s\n", o.effect, Effects[o.effect].ListText,
                ctx.source.Width(), ctx.source.Height(), seconds, o.output.c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "render-effect: %s\n", e.what());
    return 1;
  }
}

// Renders one effect at full size on a picture file, as the program's run
// does, and writes the result as PNG. For visual checks and timing.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "effects/effect_context.h"
#include "effects/registry.h"
#include "imaging/basic_context.h"
#include "platform/core/arith.h"
#include "platform/core/errors.h"
#include "platform/core/resources.h"
#include "platform/graphics/codecs.h"

namespace {

// Goes to stdout when help was asked for and to stderr after a usage error, so a request for help
// can be piped.
const char* const kUsage =
    "usage: render-effect INPUT OUTPUT.png --effect N [--params A,B,C,D,E] [--soften]\n"
    "                     [--texture TILE,STRENGTH] [--custom-brush] [--x2] [--max] [--result PICTURE]\n"
    "  --params    the five slider values in slot order (default: the effect's defaults),\n"
    "              each within its slider's range\n"
    "  --texture   paper texture TILE 0..9 at STRENGTH 0 light, 1 normal, 2 strong\n"
    "  --max       the \"MAX\" marker of the effects that have one: that slot at its\n"
    "              maximum, its value label reading \"MAX\"\n"
    "  --result    the current result picture (for the merge effect)\n"
    "  --help      this text\n";

// Not derived from std::exception, so only the handler around ParseArguments in main catches it.
// Thrown from the rendering part, it would pass the handler there and end the program.
struct UsageError {
  std::string message;
};

// Carries no data: throwing it leaves the parsing at once, before the checks for missing
// arguments, so --help works alone. An error in an earlier argument is still reported first.
struct HelpRequested {};

// Splits at commas and converts each part, so "3,1" gives {3, 1}. The result has at least one
// value; callers check the count they need.
std::vector<int> ParseInts(const std::string& text, const char* option) {
  std::vector<int> values;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    // After a trailing comma, start equals the text's length, which substr allows: the part is
    // then empty and still goes through TryStrToInt instead of being dropped.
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
  // Negative means that no effect was chosen; ParseArguments refuses to return it that way.
  int effect = -1;
  // Empty selects the effect's defaults; otherwise it holds exactly EffectSlots values.
  std::vector<int> params;
  EffectOptions options;
};

// The loop checks each option by itself. Checks that need the effect wait until after it, because
// --params or --max may come before --effect. When an option with a value is repeated, the last
// one wins.
Options ParseArguments(int argc, char** argv) {
  Options o;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Captures i by reference and advances it, so the loop does not see the value as an argument
    // of its own. The next argument is taken even if it starts with a dash.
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
      o.options.Soften = true;
    } else if (a == "--texture") {
      const auto v = ParseInts(value("--texture"), "--texture");
      if (v.size() != 2 || v[0] < 0 || v[0] > 9 || v[1] < 0 || v[1] > 2)
        throw UsageError{"--texture takes TILE (0..9),STRENGTH (0..2)"};
      o.options.Texture = true;
      o.options.TextureTile = v[0];
      o.options.TextureStrength = v[1];
    } else if (a == "--custom-brush") {
      o.options.CustomBrush = true;
    } else if (a == "--x2") {
      o.options.DoubleSize = true;
    } else if (a == "--max") {
      o.options.Max = true;
    } else if (a == "--result") {
      o.resultPicture = value("--result");
    } else if (a == "-h" || a == "--help") {
      // A lone "-" or an empty argument fails this test and counts as positional.
      throw HelpRequested{};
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
  // Must come before EffectByNumber, which is only given numbers that passed here.
  if (!ValidEffect(o.effect)) throw UsageError{"--effect must be 0.." + std::to_string(EffectCount() - 1)};
  const EffectDescriptor& effect = EffectByNumber(o.effect);
  // A negative MaxSlot marks an effect without the "MAX" marker; the message lists the numbers of
  // those that have one.
  if (o.options.Max && effect.MaxSlot < 0) {
    std::string with;
    for (const EffectDescriptor* e : AllEffects())
      if (e->MaxSlot >= 0) with += (with.empty() ? "" : ", ") + std::to_string(e->Number);
    throw UsageError{"--max applies to effects " + with};
  }
  // A value the slider cannot take is refused, not clamped: the render
  // would not be what the program makes.
  for (int slot = 0; slot < static_cast<int>(o.params.size()); ++slot) {
    // Both ends of the range are allowed. Without --params the loop does not run at all.
    const SlotRange r = effect.Ranges[slot];
    if (o.params[slot] < r.Min || o.params[slot] > r.Max)
      throw UsageError{"--params: slot " + std::to_string(slot) + " of effect " + std::to_string(o.effect) + " is " +
                       std::to_string(o.params[slot]) + ", outside its range " + std::to_string(r.Min) + ".." +
                       std::to_string(r.Max)};
  }
  return o;
}

}  // namespace

// Returns 0 on success or help, 2 for a wrong command line, and 1 when resources are missing or
// the render fails.
int main(int argc, char** argv) {
  Options o;
  try {
    o = ParseArguments(argc, argv);
  } catch (const HelpRequested&) {
    std::fputs(kUsage, stdout);
    return 0;
  } catch (const UsageError& e) {
    std::fprintf(stderr, "render-effect: %s\n", e.message.c_str());
    std::fputs(kUsage, stderr);
    return 2;
  }
  // Without the program's own files (the pencil and paper pictures, the
  // textures) effects would draw something else and the tool would say it
  // succeeded.
  if (const std::string missing = MissingResourcesMessage(); !missing.empty()) {
    std::fprintf(stderr, "render-effect: %s\n", missing.c_str());
    return 1;
  }
  try {
    const EffectDescriptor& effect = EffectByNumber(o.effect);
    BasicRenderContext ctx;
    // A null pointer stands for the effect's default values.
    ChooseEffect(ctx, effect, o.params.empty() ? nullptr : o.params.data());
    ApplyEffectOptions(ctx, effect, o.options);

    PictureInfo info;
    TBitmap source = LoadPicture(o.input, &info);
    // Without --result the run starts from a copy of the input. The copy has to be made before
    // source is moved from on the next statement.
    TBitmap result = o.resultPicture.empty() ? source : LoadPicture(o.resultPicture);
    PrepareFullSizeRun(ctx, std::move(source), std::move(result));

    // Only the effect itself is timed; loading, preparing and saving stay outside.
    const auto start = std::chrono::steady_clock::now();
    // If FullSize throws, the flag stays set, but ctx is local to this block and goes away with
    // it.
    ctx.busy = true;
    effect.FullSize(ctx);
    ctx.busy = false;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    SavePNG(ctx.result, o.output);
    // The size comes from ctx.source because the local source was moved from.
    std::printf("effect %d (%s) on %dx%d in %.3f s; wrote %s\n", o.effect, effect.ListText, ctx.source.Width(),
                ctx.source.Height(), seconds, o.output.c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "render-effect: %s\n", e.what());
    return 1;
  }
}

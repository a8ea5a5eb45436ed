// The parameter files' layout against the registry: the files users have
// saved fix the one, a new effect or list row changes the other.
#include "panel/parameter_file.h"

#include <gtest/gtest.h>

#include "effects/registry.h"

namespace {

TEST(EffectRegistry, HasTheEffectsAndListRowsParameterFilesHold) {
  EXPECT_EQ(EffectCount(), ParameterFileEffects)
      << "Parameter files (.amk) hold the sliders of " << ParameterFileEffects << " effects, as the files already "
      << "saved have them; the registry now has " << EffectCount() << ". Decide what the files hold for the "
      << "effects they lack (and what an old file means for them), then change ParameterFileEffects in "
      << "panel/parameter_file.h, or this test if the files are to stay as they are: see docs/effects.md.";
  EXPECT_EQ(EffectListRowCount(), ParameterFileListRows)
      << "Parameter files (.amk) name a row of a list of " << ParameterFileListRows << ", as the files already "
      << "saved have them, and refuse any other; the effect list now has " << EffectListRowCount() << " rows. "
      << "Decide which rows the files may name (and what an old file's row means once rows moved), then change "
      << "ParameterFileListRows in panel/parameter_file.h, or this test if the files are to stay as they are: see "
      << "docs/effects.md.";
}

}  // namespace

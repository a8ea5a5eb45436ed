#pragma once
// What the program knows about one effect: its number and list text, its five
// parameter slots (defaults, ranges, captions, which are shown), its "MAX"
// slot, and the chains that render it at full size, in the live preview and
// under the manual brush. Each effect declares its own beside its renderer;
// effects/registry.h lists them, and everything that depends on the effect
// (panel, run, preview, brush, parameter files, scripts, render-effect, tests,
// benchmarks) reads it there instead of switching over numbers.
#include <array>
#include <cstdint>
#include <initializer_list>

#include "imaging/render_context.h"

constexpr int EffectSlots = ParamSlotCount;

struct SlotRange {
  int Min;
  int Max;
  int Frequency;  // tick frequency of the slider
};

// The ranges every slot has unless its effect says otherwise.
constexpr std::array<SlotRange, EffectSlots> StandardSlotRanges = {
    {{0, 255, 5}, {0, 255, 5}, {0, 100, 5}, {0, 255, 5}, {0, 255, 5}}};

// A slot's caption: the entry of the interface text list that the language
// table writes into the caption cell, and the English text.
struct SlotCaption {
  int Entry;
  const char* English;
};
// The language table leaves the cell alone: it holds empty text.
constexpr SlotCaption NoCaption = {-1, ""};
// The cell holds eight blanks in every language.
constexpr SlotCaption BlankCaption = {-2, "        "};

// A set of slots, as a bit mask.
struct SlotSet {
  uint8_t Bits = 0;
  constexpr SlotSet() = default;
  constexpr SlotSet(std::initializer_list<int> slots) {
    for (int s : slots) Bits = static_cast<uint8_t>(Bits | (1u << s));
  }
  constexpr bool Has(int slot) const { return slot >= 0 && slot < EffectSlots && (Bits >> slot & 1u) != 0; }
};
constexpr SlotSet AllSlots = {0, 1, 2, 3, 4};

struct FullSizeOutcome {
  // The chain failed in a way it handled itself (effect 0's memory notice):
  // the caller skips the finishing pass.
  bool SkipFinalize = false;
};

// The full-size chain: from the context's source pane into its result pane,
// with the working copies, the calls around the renderer and the finishing
// options as the main window's run gives them.
using FullSizeChain = FullSizeOutcome (*)(RenderContext& ctx);
// The live preview's render-and-finish step: from the window cut from the
// source (`crop`, which the chain may change) into `preview` at its size.
using PreviewChain = void (*)(RenderContext& ctx, TBitmap& crop, TBitmap& preview);
// The manual brush's rendering of a stroke's region: from `src` into `dst`,
// both the region's size (`dst` arrives as a copy of `src`, or of the
// result's region for the merge).
using BrushChain = void (*)(RenderContext& ctx, TBitmap& src, TBitmap& dst);

// What the main window does around the full-size chain.
struct RunSteps {
  // Busy is set before the chain; when clear, the renderer sets it itself.
  bool SetsBusy = true;
  // The panes are centred before the chain.
  bool Recentres = true;
  // The result picture control is hidden while the chain runs.
  bool HidesResultPane = false;
  // The zoom the run started with comes back after the finishing pass.
  bool RestoresZoom = false;
  // Before the chain the result takes the source's size and both pictures
  // show, with the event loop run once.
  bool ShowsPanesFirst = false;
  // The effect panel is shown again at the next idle moment (unless the batch
  // window is visible).
  bool ReshowsPanel = false;
  // The run ends a preview that started during it (RenderingEffect := 0).
  bool EndsPreview = false;
};

// What the live preview does around its chain, beyond the visible slots and
// the "MAX" slot.
struct PreviewSteps {
  // Busy is set while it renders, so the main window's progress shows.
  bool SetsBusy = false;
  // The custom-brush buttons (and the wider panel) are shown.
  bool ShowsBrushButtons = false;
  // The "X 2" option is shown.
  bool ShowsDoubleSize = false;
  // The preview picture's pen is white before the chain.
  bool WhitePen = false;
  // The panel softens the preview it shows (the chain leaves finishing out).
  bool SoftenedWhenShown = false;
  // Busy and the rendering effect stay as the chain leaves them; after every
  // other preview the panel clears both.
  bool KeepsRunState = false;
  // `preview` arrives holding the same window cut from the result picture
  // (the merge blends into it).
  bool StartsFromResult = false;
  // The slots whose stored values are written into the sliders first.
  SlotSet StoredSlots = AllSlots;
};

// The effect list row's text in the interface languages: an entry of the
// interface text list; for an effect no entry names, another effect's entry
// changed.
struct ListEntryText {
  enum Change { AsIs, LastCharacter, EveryCharacter, Append };
  int Entry;
  // LastCharacter: the entry's last character replaced by Text;
  // EveryCharacter: each Character in it replaced by Text; Append: Text
  // appended.
  Change How = AsIs;
  char Character = 0;
  const char* Text = "";
};

struct EffectDescriptor;

// How the effect list's sample picture of the effect is made.
struct SampleSteps {
  // Rendered with the paper texture on (the finishing options alone show it).
  bool PaperTexture = false;
  // Rendered onto this effect's sample as the result picture (the merge).
  const EffectDescriptor* Over = nullptr;
};

struct EffectDescriptor {
  // CurrentEffect, parameter files, scripts. The list row follows from the
  // effect's place in the registry.
  int Number;
  const char* ListText;  // English text of the list row
  ListEntryText ListEntry;
  std::array<int, EffectSlots> Defaults;
  std::array<SlotCaption, EffectSlots> Captions;
  std::array<SlotRange, EffectSlots> Ranges = StandardSlotRanges;
  SlotSet VisibleSlots = AllSlots;
  // The slot whose value label accepts the "MAX" click, -1 for none.
  int MaxSlot = -1;
  // On the panel, slot MinOf follows slot MaxOf downward (-1: no pair).
  int MinOfPair = -1;
  int MaxOfPair = -1;
  // The effect blends the source into the result (the merge): its row is
  // refused while the two differ in size, a brush stroke renders onto the
  // result's region and ends the rendering at once, and the panel shown in
  // brush mode keeps its preview instead of the raw window.
  bool NeedsEqualSizes = false;
  // It keeps drawing until stopped: closing the panel stops a rendering of it.
  bool StopsWhenPanelCloses = false;

  FullSizeChain FullSize;
  RunSteps Run = {};
  PreviewChain Preview = nullptr;
  PreviewSteps PreviewExtras = {};
  BrushChain Brush = nullptr;
  SampleSteps Sample = {};
};

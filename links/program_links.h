#pragma once
// The program as the windows below it see it: the application, the run
// flags and the language's texts it owns, the picture routines' context,
// the built-in pictures and the links to the other windows. The program
// implements it; the windows of panel/ and automation/ hold it instead of
// the program, so none of them reaches a form it does not own.
#include "imaging/artwork.h"
#include "imaging/render_context.h"
#include "links/run_state.h"
#include "links/translated_strings.h"
#include "links/window_links.h"
#include "platform/ui/forms.h"

class ProgramLinks {
 public:
  explicit ProgramLinks(TApplication& app) : App(app) {}
  virtual ~ProgramLinks() = default;
  ProgramLinks(const ProgramLinks&) = delete;
  ProgramLinks& operator=(const ProgramLinks&) = delete;

  TApplication& App;
  // The run flags every window shares.
  RunState Run;
  // Texts of the applied interface language.
  TranslatedStrings Strings;

  // Started with "-silent".
  virtual bool Silent() const = 0;
  // The picture routines' view of the program.
  virtual RenderContext& Context() = 0;
  // The built-in pictures.
  virtual ArtworkStore& Artwork() = 0;
  // The windows as the others see them; the panel, its driver and the
  // script window may be missing (they failed to build).
  virtual MainWindowLink& MainWindow() const = 0;
  // The main window, null when it failed to build.
  virtual MainWindowLink* MainWindowIfBuilt() const = 0;
  virtual EffectPanelLink* EffectPanel() const = 0;
  virtual EffectPanelDriver* PanelDriver() const = 0;
  virtual ScriptWindowLink* ScriptWindow() const = 0;
  // The batch window shows: the panel and the text dialog then run modal.
  virtual bool BatchShown() const = 0;
};

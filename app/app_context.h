/*
 * Declares the adapter that lets picture routines work against the RenderContext interface without
 * knowing the program's windows. It keeps a reference to the program and no state of its own, so
 * setters act on the live program and getters read from it.
 */
#pragma once
// The picture routines' view of the program: the run flags, the effect
// panel's sliders and options, the panes and the progress display of the
// main window, the event loop and the built-in pictures.
#include "imaging/render_context.h"
#include "links/window_links.h"

// A forward declaration is enough here, because the class only stores a reference; the source file
// includes the full type.
class Program;

class AppRenderContext : public RenderContext {
 public:
  // The program is not owned and must outlive this object.
  explicit AppRenderContext(Program& program) : program_(program) {}

  bool Busy() const override;
  void SetBusy(bool busy) override;
  bool StopRequested() const override;
  void SetStopRequested(bool stop) override;
  bool BatchCancelled() const override;
  void SetBatchCancelled(bool cancelled) override;
  bool Finalizing() const override;
  bool ManualBrushActive() const override;

  int CurrentEffect() const override;
  void SetCurrentEffect(int effect) override;
  bool PanelVisible() const override;
  void ShowPanel() override;
  int Slider(int slot) const override;
  void SetSlider(int slot, int position) override;
  bool MaxMarked(int slot) const override;
  bool SoftenEdges() const override;
  bool PaperTexture() const override;
  int TextureStrengthIndex() const override;
  bool UseCustomBrush() const override;
  bool DoubleBrushSize() const override;
  TColor FrameFillColour() const override;
  // Returned by reference, so drawing changes the panel's own bitmap; RefreshPreview then brings
  // the change to the screen.
  TBitmap& PreviewPicture() override;
  void RefreshPreview() override;

  TBitmap& SourcePane() override;
  TBitmap& ResultPane() override;
  void RefreshResultPane() override;
  void CenterImages() override;
  int ResultWidth() const override;
  int ResultHeight() const override;
  int64_t AverageRed() const override;
  int64_t AverageGreen() const override;
  int64_t AverageBlue() const override;
  void SetAverageColour(int64_t red, int64_t green, int64_t blue) override;
  void ShowMessage(const std::string& text) override;
  void ResetCursor() override;

  void ProgressOpen() override;
  void ProgressReport(int percent) override;
  void ProgressClose() override;
  void ProcessMessages() override;

  TBitmap& Picture(Artwork id) override;

 private:
  // Const although it returns a changeable link: the constness covers the adapter, not the program
  // behind the reference.
  EffectPanelLink& Panel() const;

  Program& program_;
};

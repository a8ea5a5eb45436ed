#pragma once
// The whole program on the virtual clock, with the recording services.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/main_window.h"
#include "app/program.h"
#include "automation/automation_forms.h"
#include "panel/effect_panel.h"
#include "platform/graphics/codecs.h"
#include "platform/ui/messages.h"
#include "platform/ui/testing.h"
#include "tests/support/photos.h"
#include "tests/support/scratch.h"

struct ProgramTest : ::testing::Test {
  // The program's language sets the messages' language for the whole
  // process; the tests after this one, in the same process, read English.
  ~ProgramTest() override { SetMessageTable({}); }

  TestDesktop desk;
  std::unique_ptr<Program> program;
  // The file StartOn started the program on.
  std::string SourcePath;

  // Builds the program and runs its entry up to the event loop.
  void Start(std::vector<std::string> arguments = {}) {
    program = std::make_unique<Program>(desk.App, std::move(arguments));
    program->Start();
  }
  // Start, then the first idle moment (the window appears).
  void StartAndShow(std::vector<std::string> arguments = {}) {
    Start(std::move(arguments));
    desk.App.RunUntilIdle();
  }
  // Starts on a small picture given on the command line.
  void StartOn(const TBitmap& picture) {
    const std::string path = ScratchFolder() + "/am_app_test_source.png";
    SourcePath = path;
    SavePNG(picture, path);
    StartAndShow({path});
  }

  TForm1& Main() { return program->Form1(); }
  TForm4& Panel() { return program->Form4(); }
  AppRenderContext& Ctx() { return program->Context(); }
  RunState& Flags() { return program->Run; }
  std::vector<std::string> Boxes() { return desk.Fakes.Dialogs.Texts(); }

  // The user's action arrives as an event: handled, then the idle moment.
  void User(std::function<void()> action) {
    desk.App.Post(std::move(action));
    desk.App.RunUntilIdle();
  }
  // Chooses an effect in the panel as the user does: highlight, commit.
  void Choose(int effect) {
    Panel().ListBox1.SetItemIndex(EffectRow(effect));
    Panel().ListBox1Click();
  }
};

// The w x h part of a real photograph at (left, top).
inline TBitmap PhotoPart(int w, int h, int left, int top) {
  TBitmap photo = LoadPhoto("chelsea.png");
  TBitmap part(w, h);
  part.Canvas().CopyRect(Rect(0, 0, w, h), photo.Canvas(), Bounds(left, top, w, h));
  return part;
}

// A 36 x 24 part of a real photograph: small, with edges and colour.
inline TBitmap SmallPhoto() { return PhotoPart(36, 24, 200, 100); }

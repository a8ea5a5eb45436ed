/*
 * Builds the application's windows one after another behind a splash screen and then runs the
 * event loop. Main calls Start, which passes each window's slot to CreateForm; a window that fails
 * to build is reported and its slot stays empty, so the accessors below either raise an error or
 * give null for it. The slots are the shared state: windows find one another through them, even
 * while being set up. The destructor empties them in reverse order before it waits for the
 * snapshot workers.
 */
#include "app/program.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "app/app_context.h"
#include "app/main_window.h"
#include "app/print_preview.h"
#include "app/repository.h"
#include "app/resize_dialog.h"
#include "app/small_forms.h"
#include "app/splash.h"
#include "app/styles.h"
#include "automation/automation_forms.h"
#include "panel/dialogs.h"
#include "panel/effect_panel.h"
#include "panel/sample_popup.h"
#include "platform/core/errors.h"

namespace {

// typeid on a reference to a polymorphic object gives the type actually thrown, not
// std::exception. The demangled name is allocated with malloc, hence std::free as the deleter; if
// demangling fails the raw name is returned.
std::string ClassNameOf(const std::exception& e) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status),
                                              std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(typeid(e).name());
}

template <class F>
F& Require(const std::unique_ptr<F>& form, const char* name) {
  if (!form) throw Exception(std::string(name) + " is not available: it failed to build at start-up");
  return *form;
}

}  // namespace

// The context receives this object while the form slots, declared after it, do not exist yet, so
// its constructor must not ask for a form.
Program::Program(TApplication& app, std::vector<std::string> arguments)
    : ProgramLinks(app),
      Arguments(std::move(arguments)),
      artwork_(DefaultArtworkDirectory()),
      context_(std::make_unique<AppRenderContext>(*this)) {}

Program::~Program() {
  // Runs first, while the other windows that were built still exist.
  if (form1_) form1_->FormDestroy();
  // The forms go in the reverse of their creation.
  form16_.reset();
  // reset() empties the slot before it deletes the form, so a lookup made during the teardown
  // finds null instead of a half-destroyed window.
  form15_.reset();
  form14_.reset();
  repository_.reset();
  form7_.reset();
  form6_.reset();
  form5_.reset();
  form4_.reset();
  form3_.reset();
  form2_.reset();
  form8_.reset();
  form9_.reset();
  form11_.reset();
  form10_.reset();
  form13_.reset();
  form12_.reset();
  form1_.reset();
  splash_.reset();
  // Snapshots still being encoded hold copies of their own, not the forms.
  WaitForSnapshotWorkers();
}

TForm1& Program::Form1() const { return Require(form1_, "The main window"); }
TForm2& Program::Form2() const { return Require(form2_, "The batch window"); }
TForm4& Program::Form4() const { return Require(form4_, "The effect panel"); }
MainWindowLink& Program::MainWindow() const { return Form1(); }
MainWindowLink* Program::MainWindowIfBuilt() const { return form1_.get(); }
bool Program::BatchShown() const { return form2_ && form2_->Visible(); }
// The same object as Form4, seen through two of its base types; an empty slot converts to a null
// link.
EffectPanelLink* Program::EffectPanel() const { return form4_.get(); }
EffectPanelDriver* Program::PanelDriver() const { return form4_.get(); }
ScriptWindowLink* Program::ScriptWindow() const { return form14_.get(); }
TForm5& Program::Form5() const { return Require(form5_, "The frames dialog"); }
TForm7& Program::Form7() const { return Require(form7_, "The full-screen view"); }
TForm9& Program::Form9() const { return Require(form9_, "The text dialog"); }
TForm11& Program::Form11() const { return Require(form11_, "The retouch dialog"); }
TRepository& Program::Repository() const { return Require(repository_, "The resource form"); }

// Goes by Created, not by the slots: a form still inside its DoCreate is already found by
// FindForm, while this returns false until it has finished.
bool Program::HasForm(const std::string& number) const {
  for (const std::string& n : Created)
    if (n == number) return true;
  return false;
}

TForm* Program::FindForm(const std::string& number) const {
  const std::pair<const char*, TForm*> forms[] = {{"1", form1_.get()},
                                                  {"2", form2_.get()},
                                                  {"3", form3_.get()},
                                                  {"4", form4_.get()},
                                                  {"5", form5_.get()},
                                                  {"6", form6_.get()},
                                                  {"7", form7_.get()},
                                                  {"8", form8_.get()},
                                                  {"9", form9_.get()},
                                                  {"10", form10_.get()},
                                                  {"11", form11_.get()},
                                                  {"12", form12_.get()},
                                                  {"13", form13_.get()},
                                                  {"14", form14_.get()},
                                                  {"15", form15_.get()},
                                                  {"16", form16_.get()},
                                                  {"Repository", repository_.get()}};
  for (const auto& [n, form] : forms)
    if (number == n) return form;
  return nullptr;
}

template <class F>
void Program::CreateForm(std::unique_ptr<F>& slot, const std::string& number) {
  // BeforeCreate is called inside the try, so an exception it throws is handled like a failure of
  // the form's own constructor.
  try {
    if (BeforeCreate) BeforeCreate(number);
    slot = std::make_unique<F>(*this);
    // The others reach the form through its slot while it sets itself up.
    slot->DoCreate();
    // Reached only when DoCreate has returned, so Created never lists a form that failed.
    Created.push_back(number);
  } catch (const LoopStalled&) {
    // Not treated as a failure of this one form: it leaves Start altogether, without the messages
    // below and with the slot left as it is.
    throw;
  } catch (const std::exception& e) {
    // A form that cannot be built is reported and the start-up goes on.
    slot.reset();
    App.ShowMessage(number == "Repository" ? "Error creating Repository" : "Error creating Form" + number);
    App.ShowMessage("Exception class name = " + ClassNameOf(e));
    App.ShowMessage("Exception message = " + std::string(e.what()));
  }
}

void Program::SetSplashProgress(const std::string& text, bool repaint) {
  if (!splash_) return;
  splash_->Label2.SetCaption(text);
  if (repaint) splash_->Label2.Repaint();
}

void Program::Start() {
  App.MainFormOnTaskBar = false;
  splash_ = std::make_unique<TSplashForm>();
  splash_->Show();
  App.ProcessMessages();
  App.Title = "Artimorphica";
  SetSplashProgress("0 %", false);

  CreateForm(form1_, "1");
  if (form1_) App.SetMainForm(form1_.get());
  CreateForm(form12_, "12");
  CreateForm(form13_, "13");
  SetSplashProgress("10 %", true);
  CreateForm(form10_, "10");
  SetSplashProgress("20 %", true);
  CreateForm(form11_, "11");
  SetSplashProgress("30 %", true);
  CreateForm(form9_, "9");
  SetSplashProgress("40 %", false);
  CreateForm(form8_, "8");
  SetSplashProgress("50 %", true);
  CreateForm(form2_, "2");
  SetSplashProgress("60 %", true);
  CreateForm(form3_, "3");
  SetSplashProgress("70 %", true);
  CreateForm(form4_, "4");
  SetSplashProgress("80 %", true);
  CreateForm(form5_, "5");
  SetSplashProgress("90 %", true);
  CreateForm(form6_, "6");
  // The percentages are fixed captions, not measurements: five forms are still to be built after
  // this one.
  SetSplashProgress("100 %", true);
  CreateForm(form7_, "7");
  if (splash_) splash_->Label2.Repaint();
  CreateForm(repository_, "Repository");
  CreateForm(form14_, "14");
  CreateForm(form15_, "15");
  CreateForm(form16_, "16");
  // Done once all forms have had their turn; a standard exception here is handed to the
  // application and the start-up continues.
  if (form1_) {
    try {
      SetUpStylePictures(*this);
    } catch (const std::exception& e) {
      App.HandleException(e);
    }
  }

  App.GetClock().Sleep(200);
  // Without a compositor the fade's steps never reach the screen.
  if (App.Screen().TranslucentWindows) FadeSplash();
  splash_->Hide();
  App.ProcessMessages();
  App.ProcessMessages();
  // Dropped files are taken on the source pane from now on.
  if (form1_) {
    TForm1* main = form1_.get();
    // The handler belongs to a control inside the main window, so the captured pointer does not
    // outlive the window.
    main->ScrollBox1.OnDropFiles = [main](const std::vector<std::string>& files) { main->ImageFileDrop(files); };
    main->ScrollBox1.SetAcceptFiles(true);
  }
  splash_.reset();

  if (form7_) {
    form7_->SetBounds(0, 0, App.Screen().Width, App.Screen().Height);
    form7_->Show();
    form7_->Hide();
  }
  if (form1_) {
    form1_->SetAlphaBlend(true);
    form1_->SetAlphaBlendValue(1);
  }
  App.ShowMainForm = false;
}

// Fades in two runs: alpha 250 down to 100, then 100 down to 10, in steps of 10 with 100 set
// twice. The pauses shrink from 50 to 26 and add up to 680 + 305 = 985. Needs a live splash_, so
// Start calls it before the reset.
void Program::FadeSplash() {
  for (int i = 25; i >= 10; --i) {
    splash_->SetAlphaBlendValue(i * 10);
    App.ProcessMessages();
    App.GetClock().Sleep(i + 25);
  }
  App.ProcessMessages();
  for (int i = 10; i >= 1; --i) {
    splash_->SetAlphaBlendValue(i * 10);
    App.ProcessMessages();
    App.GetClock().Sleep(i + 25);
  }
}

void Program::Main() {
  Start();
  // Without its main window the program has nothing to show.
  if (!form1_) return;
  App.Run();
}

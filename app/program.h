#pragma once
// The program: its forms, built once in a fixed order, and its entry.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/languages.h"
#include "automation/automation_host.h"
#include "imaging/artwork.h"
#include "platform/core/resources.h"
#include "panel/panel_host.h"
#include "platform/ui/forms.h"

class TForm1;
class TForm2;
class TForm3;
class TForm4;
class TForm5;
class TForm6;
class TForm7;
class TForm8;
class TForm9;
class TForm10;
class TForm11;
class TForm12;
class TForm13;
class TForm14;
class TForm15;
class TForm16;
class TRepository;
class TSplashForm;

class Program : public PanelHost, public AutomationHost {
 public:
  // `arguments` are the command-line arguments after the program's name.
  Program(TApplication& app, std::vector<std::string> arguments);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // The entry up to its event loop: splash, the forms in their order, the
  // fade, the hidden main window.
  void Start();
  // Start, then the event loop until the main window closes.
  void Main();

  const std::vector<std::string> Arguments;
  std::string FirstArgument() const { return Arguments.empty() ? std::string() : Arguments.front(); }
  bool Silent() const override { return FirstArgument() == "-silent"; }

  // The forms by number (docs/forms.md has the table). A form that failed
  // to build is missing: the accessors then raise an error naming it, which
  // the handler's guard shows; the ...Ptr accessors give null.
  TForm1& Form1() const;           // the main window
  TForm2& Form2() const;           // the batch dialog
  TForm4& Form4() const;           // the effect panel
  TForm5& Form5() const override;  // the frames dialog
  TForm7& Form7() const;           // the full-screen view and the veil
  TForm9& Form9() const override;  // the text dialog
  TForm11& Form11() const;         // the retouch dialog
  TRepository& Repository() const;
  bool HasForm(const std::string& number) const;
  // Any form by its number ("2", "16", "Repository"); null when missing.
  TForm* FindForm(const std::string& number) const;
  TForm2* Form2Ptr() const override { return form2_.get(); }     // the batch dialog
  TForm4* Form4Ptr() const override { return form4_.get(); }     // the effect panel
  TForm9* Form9Ptr() const { return form9_.get(); }              // the text dialog
  TForm5* Form5Ptr() const { return form5_.get(); }              // the frames dialog
  TForm3* Form3Ptr() const { return form3_.get(); }              // the about box
  TForm7* Form7Ptr() const { return form7_.get(); }              // the full-screen view and the veil
  TForm6* Form6Ptr() const { return form6_.get(); }              // the print preview
  TForm10* Form10Ptr() const { return form10_.get(); }           // the resize dialog
  TForm11* Form11Ptr() const { return form11_.get(); }           // the retouch dialog
  TForm13* Form13Ptr() const override { return form13_.get(); }  // the retouch brush palette
  TForm14* Form14Ptr() const { return form14_.get(); }           // the script window
  TForm15* Form15Ptr() const override { return form15_.get(); }  // the wait window
  TForm16* Form16Ptr() const override { return form16_.get(); }  // the effect sample pop-up
  TSplashForm* Splash() const { return splash_.get(); }

  // The windows as the others see them (the links' own words say which
  // may be missing).
  MainWindowLink& MainWindow() const override;
  MainWindowLink* MainWindowIfBuilt() const override;
  EffectPanelLink* EffectPanel() const override;
  EffectPanelDriver* PanelDriver() const override;
  ScriptWindowLink* ScriptWindow() const override;
  bool BatchShown() const override;

  // The built-in pictures (the resource form's and the main window's).
  ArtworkStore& Artwork() override { return artwork_; }
  AppRenderContext& Context() override { return *context_; }

  // Runs before each form is built, with its number ("1", "12", ...,
  // "Repository"); tests make a form fail here.
  std::function<void(const std::string& number)> BeforeCreate;
  // The forms in the order they were built.
  std::vector<std::string> Created;

 private:
  template <class F>
  void CreateForm(std::unique_ptr<F>& slot, const std::string& number);
  void SetSplashProgress(const std::string& text, bool repaint);
  void FadeSplash();

  ArtworkStore artwork_;
  std::unique_ptr<AppRenderContext> context_;
  std::unique_ptr<TSplashForm> splash_;
  std::unique_ptr<TForm1> form1_;
  std::unique_ptr<TForm12> form12_;
  std::unique_ptr<TForm13> form13_;
  std::unique_ptr<TForm10> form10_;
  std::unique_ptr<TForm11> form11_;
  std::unique_ptr<TForm9> form9_;
  std::unique_ptr<TForm8> form8_;
  std::unique_ptr<TForm2> form2_;
  std::unique_ptr<TForm3> form3_;
  std::unique_ptr<TForm4> form4_;
  std::unique_ptr<TForm5> form5_;
  std::unique_ptr<TForm6> form6_;
  std::unique_ptr<TForm7> form7_;
  std::unique_ptr<TRepository> repository_;
  std::unique_ptr<TForm14> form14_;
  std::unique_ptr<TForm15> form15_;
  std::unique_ptr<TForm16> form16_;
};

#pragma once
// The batch dialog: a list of picture files, an output folder, and Process,
// which lets the user choose the effect on the first file and then renders
// and saves every file with the main window's full-size run.
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "automation/automation_host.h"
#include "platform/ui/forms.h"

// Form 2: the batch dialog.
class TForm2 : public TForm {
 public:
  explicit TForm2(AutomationHost& program);

  TLabel Label1{this, "Label1"};  // Files to process
  TListBox ListBox1{this, "ListBox1"};
  TButton Button1{this, "Button1"};        // Add files
  TLabel Label2{this, "Label2"};           // Output directory
  TEdit Edit1{this, "Edit1"};              // the output folder, ending with "/"
  TButton Button2{this, "Button2"};        // "..." the folder picker
  TCheckBox CheckBox1{this, "CheckBox1"};  // Overwrite existing files
  TButton Button4{this, "Button4"};        // Cancel
  TButton Button5{this, "Button5"};        // Process
  TTimer Timer1{"Timer1"};                 // closes the dialog after a cancel
  FileDialogOptions OpenPictureDialog1;

  void FormShow();
  void FormActivate();
  void FormClose(TCloseAction& action);
  void Button1Click();
  void Button2Click();
  void Edit1Exit();
  void ListBox1KeyDown(TKey& key, TShiftState shift);
  // Dropped files join the list; a dropped folder adds the pictures in it.
  void FilesDrop(const std::vector<std::string>& dropped);
  void Button5Click();
  void Button4Click();
  void Timer1Timer();
  // The batch's loader (the program's checked decoder; transparent parts
  // white) and writer (the result picture, in the format of the output
  // path's extension; an existing file only when overwriting is ticked).
  // The next file is decoded on a worker while a file renders; a result is
  // written on a worker too, and waited for before the next file starts.
  void OpenImage(const std::string& fileName);
  void PrefetchImage(const std::string& fileName);
  void SaveImage(const std::string& outputPath);
  // Waits for the write under way, raising its error.
  void FinishSave();

 private:
  // Renders the entry through the run timer and waits for the run; false
  // when the batch was cancelled meanwhile.
  bool RenderEntry();
  bool Cancelled() const;
  // A run or this batch is under way: the buttons that start or change a
  // batch do nothing.
  bool BatchUnderWay() const;
  void CancelBatch();
  void SetScrollWidth();

  AutomationHost& program_;
  // Cancel was pressed during this batch (the flag the others see may be
  // cleared by the close timer while a run still goes on).
  bool cancelPressed_ = false;
  // Process is under way (from the panel's choice to the last file).
  bool processing_ = false;
  // The dialog is placed centred on the main window when first shown.
  bool placed_ = false;
  std::string prefetched_;
  std::future<TBitmap> prefetch_;
  // The write gives its copy of the result back for the next one, which
  // then copies into memory already mapped.
  std::future<TBitmap> saving_;
  TBitmap saveCopy_;
  // The undo history's latest result snapshot before this file's run.
  std::shared_ptr<const std::shared_future<std::vector<uint8_t>>> beforeRun_;
};

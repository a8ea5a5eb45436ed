#pragma once
// Actions, menus and action bars. A menu item linked to an action shows the
// action's caption, state and shortcut, and its click executes the action.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controls.h"

class TAction : public TComponent {
 public:
  explicit TAction(std::string name = "") : TComponent(std::move(name)) {}
  std::string Caption;
  std::string Hint;
  TShortCut ShortCut = 0;
  bool Enabled = true;
  bool Checked = false;
  bool Visible = true;
  int ImageIndex = -1;
  TNotifyEvent OnExecute;
  // Runs OnExecute when enabled; true when it ran.
  bool Execute();
};

class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(std::string name = "", std::string caption = "");

  // Linked to an action, these read the action's values.
  std::string Caption() const;
  void SetCaption(const std::string& caption);
  TShortCut ShortCut() const;
  void SetShortCut(TShortCut shortCut);
  bool Enabled() const;
  void SetEnabled(bool enabled);
  bool Checked() const;
  void SetChecked(bool checked);
  bool Visible() const;
  void SetVisible(bool visible);
  std::string Hint;
  TAction* Action() const { return action_; }
  void SetAction(TAction* action) { action_ = action; }
  TNotifyEvent OnClick;

  // Runs the action or OnClick, when enabled.
  void Click();

  TMenuItem& Add(std::unique_ptr<TMenuItem> item);
  TMenuItem& Add(const std::string& name, const std::string& caption, TAction* action = nullptr);
  TMenuItem& AddSeparator();
  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem& Item(int index) const { return *items_.at(index); }
  bool IsSeparator() const { return Caption() == "-"; }
  TMenuItem* Parent() const { return parent_; }
  // Item with the shortcut in this tree, enabled and visible.
  TMenuItem* FindShortCut(TShortCut shortCut);
  // The item of this tree with the name (depth first), or null.
  TMenuItem* Find(const std::string& name);

 private:
  std::string caption_;
  TShortCut shortCut_ = 0;
  bool enabled_ = true;
  bool checked_ = false;
  bool visible_ = true;
  TAction* action_ = nullptr;
  TMenuItem* parent_ = nullptr;
  std::vector<std::unique_ptr<TMenuItem>> items_;
};

enum TBiDiMode { bdLeftToRight, bdRightToLeft };

// A form's classic menu; it shows only while it is the form's Menu.
class TMainMenu : public TComponent {
 public:
  explicit TMainMenu(std::string name = "") : TComponent(std::move(name)) {}
  TMenuItem Items;
  TBiDiMode BiDiMode = bdLeftToRight;
};

class TPopupMenu : public TComponent {
 public:
  explicit TPopupMenu(std::string name = "") : TComponent(std::move(name)) {}
  TMenuItem Items;
  TNotifyEvent OnPopup;
  // Shows the menu at a screen point; the chosen item's click runs.
  void Popup(int x, int y);
  int PopupCount() const { return popupCount_; }

 private:
  int popupCount_ = 0;
};

// A menu bar that lives among the form's controls (aligned to the top).
class TActionMainMenuBar : public TWinControl {
 public:
  TActionMainMenuBar(TWinControl* parent, std::string name);
  const char* ClassName() const override { return "TActionMainMenuBar"; }
  TMenuItem Items;
  bool AllowHiding = false;
  // Rebuilds the view after its items changed.
  void ItemsChanged() { Changed(); }
};

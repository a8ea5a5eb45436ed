/*
 * Builds trees of menu items whose caption, shortcut and states come from the linked action if
 * there is one, and from the item's own fields otherwise. The setters make the same choice, so a
 * change made through one item also shows in others linked to that action. Popup passes a whole
 * menu to the application's views.
 */
#include "platform/ui/menus.h"

#include "platform/ui/forms.h"

bool TAction::Execute() {
  if (!Enabled || !OnExecute) return false;
  OnExecute();
  return true;
}

TMenuItem::TMenuItem(std::string name, std::string caption)
    : TComponent(std::move(name)), caption_(std::move(caption)) {}

std::string TMenuItem::Caption() const { return action_ ? action_->Caption : caption_; }
void TMenuItem::SetCaption(const std::string& caption) {
  if (action_)
    action_->Caption = caption;
  else
    caption_ = caption;
}
TShortCut TMenuItem::ShortCut() const { return action_ ? action_->ShortCut : shortCut_; }
void TMenuItem::SetShortCut(TShortCut shortCut) {
  if (action_)
    action_->ShortCut = shortCut;
  else
    shortCut_ = shortCut;
}
bool TMenuItem::Enabled() const { return action_ ? action_->Enabled : enabled_; }
void TMenuItem::SetEnabled(bool enabled) {
  if (action_)
    action_->Enabled = enabled;
  else
    enabled_ = enabled;
}
bool TMenuItem::Checked() const { return action_ ? action_->Checked : checked_; }
void TMenuItem::SetChecked(bool checked) {
  if (action_)
    action_->Checked = checked;
  else
    checked_ = checked;
}
bool TMenuItem::Visible() const { return action_ ? action_->Visible : visible_; }
void TMenuItem::SetVisible(bool visible) {
  if (action_)
    action_->Visible = visible;
  else
    visible_ = visible;
}

void TMenuItem::Click() {
  if (!Enabled()) return;
  // A linked action takes the click alone; the item's own OnClick is then not called.
  if (action_)
    action_->Execute();
  else if (OnClick)
    OnClick();
}

// Takes ownership of the item, which must not be null. The reference returned stays valid as more
// items are added, since the vector holds pointers.
TMenuItem& TMenuItem::Add(std::unique_ptr<TMenuItem> item) {
  item->parent_ = this;
  items_.push_back(std::move(item));
  return *items_.back();
}

TMenuItem& TMenuItem::Add(const std::string& name, const std::string& caption, TAction* action) {
  auto item = std::make_unique<TMenuItem>(name, caption);
  item->SetAction(action);
  return Add(std::move(item));
}

TMenuItem& TMenuItem::AddSeparator() { return Add("", "-"); }

TMenuItem* TMenuItem::FindShortCut(TShortCut shortCut) {
  // Items without a shortcut hold 0, so a search for 0 would match the first of them.
  if (shortCut == 0) return nullptr;
  for (auto& item : items_) {
    // A hidden item hides its whole submenu from the search, while a disabled one is passed over
    // but its children are still tried.
    if (!item->Visible()) continue;
    if (item->ShortCut() == shortCut && item->Enabled()) return item.get();
    if (TMenuItem* found = item->FindShortCut(shortCut)) return found;
  }
  return nullptr;
}

void TPopupMenu::Popup(int x, int y) {
  ++popupCount_;
  // The handler runs before the menu is shown, so changes it makes to the items are in place by
  // then.
  if (OnPopup) OnPopup();
  if (HasApplication() && Application().Views()) Application().Views()->Popup(*this, x, y);
}

TActionMainMenuBar::TActionMainMenuBar(TWinControl* parent, std::string name) : TWinControl(parent, std::move(name)) {
  height_ = 24;
  SetAlign(alTop);
}

TMenuItem* TMenuItem::Find(const std::string& name) {
  for (auto& item : items_) {
    if (item->Name == name) return item.get();
    if (TMenuItem* found = item->Find(name)) return found;
  }
  return nullptr;
}

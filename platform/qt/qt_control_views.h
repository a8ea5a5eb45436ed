#pragma once
// The view of each control class, as the factory makes it. Each kind has
// its file: the form in qt_form_view.cpp, labels and text boxes in
// qt_text_views.cpp, panels and group boxes in qt_container_views.cpp,
// buttons and check boxes in qt_button_views.cpp, combo boxes, lists and
// the grid in qt_list_views.cpp, track and scroll bars, spinners and
// progress bars in qt_range_views.cpp, images, paint boxes and shapes in
// qt_picture_views.cpp, the menu bar in qt_menus.cpp.
#include <memory>

#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "platform/ui/view.h"

class QtViewFactory;

std::unique_ptr<ControlView> MakeFormView(QtViewFactory& factory, TForm& form);

std::unique_ptr<ControlView> MakeLabelView(QtViewFactory& f, TLabel& label);
std::unique_ptr<ControlView> MakeEditView(QtViewFactory& f, TEdit& edit);
std::unique_ptr<ControlView> MakeMemoView(QtViewFactory& f, TMemo& memo);

std::unique_ptr<ControlView> MakeContainerView(QtViewFactory& f, TWinControl& c, TBorderStyle border);
std::unique_ptr<ControlView> MakeGroupBoxView(QtViewFactory& f, TGroupBox& box);

std::unique_ptr<ControlView> MakeButtonView(QtViewFactory& f, TButton& button);
std::unique_ptr<ControlView> MakeSpeedButtonView(QtViewFactory& f, TSpeedButton& button);
std::unique_ptr<ControlView> MakeCheckBoxView(QtViewFactory& f, TCheckBox& box);
std::unique_ptr<ControlView> MakeRadioButtonView(QtViewFactory& f, TRadioButton& button);

std::unique_ptr<ControlView> MakeComboBoxView(QtViewFactory& f, TComboBox& combo);
std::unique_ptr<ControlView> MakeOwnerDrawnListView(QtViewFactory& f, TListBox& list);
std::unique_ptr<ControlView> MakeListBoxView(QtViewFactory& f, TListBox& list);
std::unique_ptr<ControlView> MakeGridView(QtViewFactory& f, TStringGrid& grid);

std::unique_ptr<ControlView> MakeTrackBarView(QtViewFactory& f, TTrackBar& track);
std::unique_ptr<ControlView> MakeScrollBarView(QtViewFactory& f, TScrollBar& bar);
std::unique_ptr<ControlView> MakeUpDownView(QtViewFactory& f, TUpDown& updown);
std::unique_ptr<ControlView> MakeProgressBarView(QtViewFactory& f, TProgressBar& bar);

std::unique_ptr<ControlView> MakeImageView(QtViewFactory& f, TImage& image);
std::unique_ptr<ControlView> MakePaintBoxView(QtViewFactory& f, TPaintBox& box);
std::unique_ptr<ControlView> MakeShapeView(QtViewFactory& f, TShape& shape);

std::unique_ptr<ControlView> MakeMenuBarView(QtViewFactory& f, TActionMainMenuBar& bar);

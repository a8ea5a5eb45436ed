#pragma once
class QApplication;
// One neutral dark look for every window until the visual styles land.
void ApplyNeutralDarkStyle(QApplication& app);

#pragma once
#include <QString>

// The desktop's documents folder as the user's folder settings
// (xdg-user-dirs) name it, ~/Documents without them; it may not exist yet.
QString DocumentsLocation();

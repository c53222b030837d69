// The program's window icon "AAA" (large and small sizes) for a window and its top owner.
#pragma once

#include <QIcon>
#include <string>

class QWidget;

// The icon of resource resName; a null icon when the program has none of that name.
QIcon programIcon(const std::string& resName);
void SetIcon(QWidget* w, const std::string& resName, bool alsoOwner);

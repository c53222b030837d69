// The exposure log in use. The main window replaces its log on New and Open, so everything that
// works on the log asks for the current one each time instead of keeping a reference.
#pragma once

#include <functional>

class clsData;

using LogSource = std::function<clsData&()>;

#pragma once
// the core reaching into the window
#include "analysis/view.h"

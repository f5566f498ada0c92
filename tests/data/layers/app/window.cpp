#include "analysis/view.h"
#include "analysis/rows.h"

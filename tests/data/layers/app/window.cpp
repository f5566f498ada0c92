#include "analysis/view.h"
#include "analysis/rows.h"
#include "files/reader.h"

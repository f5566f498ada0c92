#include "analysis/analysis_rows.h"

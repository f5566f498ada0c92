#include "versioning/matching.h"

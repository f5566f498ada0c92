#include "versioning/clip_names.h"

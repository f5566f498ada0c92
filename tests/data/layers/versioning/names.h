#pragma once
// goes up: files/ lies above versioning/
#include "files/reader.h"
#include "common/base.h"

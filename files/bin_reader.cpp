#include "files/bin_reader.h"

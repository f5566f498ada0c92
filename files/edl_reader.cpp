#include "files/edl_reader.h"

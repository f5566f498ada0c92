#include "files/edl_writer.h"

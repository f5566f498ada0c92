#include "files/text_file.h"

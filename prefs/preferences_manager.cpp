#include "prefs/preferences_manager.h"

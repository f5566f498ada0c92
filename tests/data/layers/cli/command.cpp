// cli sits on the core alone
#include <app/window.h>
#include "analysis/rows.h"
#include "conform.moc"

#pragma once

// One conform, from the two files on disk to the written EDL, with the texts
// the user reads on the way: the door through which the window and the
// command reach the readers and writers. The window runs the steps with its
// dialogs in between (ExportQuestions asks the user); kestrin-conform and
// the benchmarks run them through conform_files, which answers the
// questions from a request. Its headers expose nothing of files/.

#include "conform/export.h"
#include "conform/import.h"
#include "conform/messages.h"
#include "conform/request.h"

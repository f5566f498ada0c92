#pragma once
#include <QTreeView>

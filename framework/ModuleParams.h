#pragma once
// Parameters handed to a module when it is shown with parameters: an ordered array of
// variant values, passed by value. An empty array is legal.

#include <QVariantList>

using TModuleParams = QVariantList;

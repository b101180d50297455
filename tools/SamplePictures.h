#pragma once
// Pictures for the sample rows, drawn here with QPainter and returned as PNG bytes (owned by
// the caller). Needs no GUI application: nothing is drawn as text.

#include <QByteArray>

#include "tools/SampleRows.h"

// A stylised fish; the look (shape, colours, stripes) varies with index.
QByteArray DrawFishPicture(int index);
// A stylised animal of the given figure; colours and proportions vary with index.
QByteArray DrawAnimalPicture(int index, AnimalFigure figure);

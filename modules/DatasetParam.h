#pragma once
// How a browser's dataset travels in a module's parameters: a guarded pointer, so a dataset
// that is gone arrives as none instead of as a stale address. Owns nothing.

#include <QVariant>

class Dataset;

// The parameter that carries dataset (which may be null).
QVariant DatasetParam(Dataset* dataset);
// The dataset a parameter carries; null for a missing or null parameter and for a dataset that
// no longer exists. Anything else (a number, a text, an object that is no dataset) raises a
// Spanish Exception and is never used as an address.
Dataset* DatasetFromParam(const QVariant& param);

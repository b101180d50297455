/*
 * Wraps a dataset in a variant as a guarded pointer and unwraps it again, checking the stored type
 * before touching the pointer.
 */
#include "modules/DatasetParam.h"

#include <QPointer>

#include "toolkit/core/Exception.h"
#include "toolkit/db/Dataset.h"

QVariant DatasetParam(Dataset* dataset) {
  return QVariant::fromValue(QPointer<Dataset>(dataset));
}

Dataset* DatasetFromParam(const QVariant& param) {
  if (!param.isValid() || param.isNull()) return nullptr;
  if (param.metaType() == QMetaType::fromType<QPointer<Dataset>>()) {
    // Null once the dataset is destroyed, so callers must check even a filled parameter.
    return param.value<QPointer<Dataset>>().data();
  }
  // A plain object pointer is taken too, when the object is a dataset.
  if (param.metaType().flags().testFlag(QMetaType::PointerToQObject)) {
    QObject* object = param.value<QObject*>();
    if (object == nullptr) return nullptr;
    // An object of another class falls through to the exception.
    if (auto* dataset = qobject_cast<Dataset*>(object)) return dataset;
  }
  throw Exception(QStringLiteral("El parámetro recibido no es un conjunto de datos"));
}
